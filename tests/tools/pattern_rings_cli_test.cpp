// orlenta-pattern --rings: the polycrystalline rings in the JSON, against sums made here.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "approx.h"
#include "cli_json.h"
#include "cli_run.h"
#include "gold_cif.h"
#include "structure/electron_scattering.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::json_output;
using test::near;
using test::run_pattern;
using test::with;

// The relativistic wavelength at 200 kV, nm, and the default camera length, mm.
constexpr double lambda_200kv_nm = 0.0025079424;
constexpr double camera_mm = 1000.0;

// One family as the test finds it: reflections at one plane spacing.
struct Family {
  double q2 = 0.0;  // nm^-2
  int count = 0;
};

struct Ring_Case {
  const char* name;
  std::vector<std::string> arguments;
  bool hexagonal;
  bool face_centred;
  double a_nm;
  double c_nm;
};

class Pattern_Rings_Cli : public ::testing::TestWithParam<Ring_Case> {};

double q_squared(const Ring_Case& row, int h, int k, int l) {
  if (row.hexagonal) {
    return 4.0 / 3.0 * (h * h + h * k + k * k) / (row.a_nm * row.a_nm) +
           l * l / (row.c_nm * row.c_nm);
  }
  return (h * h + k * k + l * l) / (row.a_nm * row.a_nm);
}

// Every allowed family with R = lambda L / d up to the plot's nearest edge, each listed once at
// lambda L / d, by increasing R; the families are the reflections of one spacing (no spacings
// of these cells coincide by accident within the plots).
TEST_P(Pattern_Rings_Cli, RingsReachTheEdgeAtLambdaLOverD) {
  const Ring_Case& row = GetParam();
  const QJsonObject json = json_output(run_pattern(with(row.arguments, {"--rings", "on"})));
  const QJsonArray range = json["range_mm"].toArray();
  const double edge = std::min(-range[0].toDouble(), range[1].toDouble());
  std::map<long long, Family> families;
  for (int h = -20; h <= 20; ++h) {
    for (int k = -20; k <= 20; ++k) {
      for (int l = -20; l <= 20; ++l) {
        const bool mixed = (h + k) % 2 != 0 || (k + l) % 2 != 0;
        if ((h == 0 && k == 0 && l == 0) || (row.face_centred && mixed)) {
          continue;
        }
        const double q2 = q_squared(row, h, k, l);
        if (lambda_200kv_nm * camera_mm * std::sqrt(q2) <= edge * (1 + 1e-7)) {
          Family& family = families[std::llround(q2 * 1e6)];
          family.q2 = q2;
          ++family.count;
        }
      }
    }
  }
  const QJsonArray rings = json["rings"].toArray();
  ASSERT_EQ(static_cast<std::size_t>(rings.size()), families.size());
  auto family = families.begin();
  for (const QJsonValue& value : rings) {
    const QJsonObject ring = value.toObject();
    const double d = 1 / std::sqrt(family->second.q2);
    const std::vector<int> hkl = test::ints(ring["hkl"]);
    ASSERT_EQ(hkl.size(), 3u);
    SCOPED_TRACE(std::to_string(hkl[0]) + " " + std::to_string(hkl[1]) + " " +
                 std::to_string(hkl[2]));
    EXPECT_TRUE(near(ring["d_nm"].toDouble(), d, 1e-9));
    EXPECT_TRUE(near(ring["r_mm"].toDouble(), lambda_200kv_nm * camera_mm / d, 1e-7));
    EXPECT_TRUE(near(q_squared(row, hkl[0], hkl[1], hkl[2]), family->second.q2, 1e-9));
    EXPECT_EQ(ring["multiplicity"].toInt(), family->second.count);
    EXPECT_LE(ring["r_mm"].toDouble(), edge * (1 + 1e-9));
    EXPECT_GT(ring["intensity"].toDouble(), 0.0);
    EXPECT_LE(ring["intensity"].toDouble(), 1.0);
    ++family;
  }
}

const Ring_Case ring_cases[] = {
    {"GoldFaceCentred",
     {"--system", "cubic", "--lattice", "F", "--a", "0.40782", "--zone", "0,0,1", "--voltage",
      "200"},
     false,
     true,
     0.40782,
     0.40782},
    {"HexagonalAlong110",
     {"--system", "hexagonal", "--a", "0.3209", "--c", "0.5211", "--zone", "1,1,0", "--voltage",
      "200", "--order", "2"},
     true,
     false,
     0.3209,
     0.5211},
};
INSTANTIATE_TEST_SUITE_P(Cells, Pattern_Rings_Cli, ::testing::ValuesIn(ring_cases),
                         test::Row_Name{});

std::vector<std::vector<int>> ring_indices(const QJsonObject& json) {
  std::vector<std::vector<int>> out;
  for (const QJsonValue& value : json["rings"].toArray()) {
    out.push_back(test::ints(value.toObject()["hkl"]));
  }
  return out;
}

// Gold's CIF: its first rings are named as textbooks name them, the centring's (1 0 0) and
// (1 1 0) are missing, and the intensities are multiplicity x |F|^2 with F summed here over the
// four atoms of the cell, relative to the strongest.
TEST(Pattern_Rings_Cif, GoldIntensitiesFollowMultiplicityTimesFSquared) {
  QTemporaryDir dir;
  const QString path = dir.filePath("gold.cif");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(test::gold_cif);
  file.close();
  const QJsonObject json = json_output(run_pattern(
      {"--cif", path.toStdString(), "--zone", "0,0,1", "--voltage", "200", "--rings", "on"}));
  const std::vector<std::vector<int>> names = ring_indices(json);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(names[1], (std::vector<int>{2, 0, 0}));
  EXPECT_EQ(names[2], (std::vector<int>{2, 2, 0}));
  EXPECT_EQ(names[3], (std::vector<int>{3, 1, 1}));
  for (const std::vector<int>& absent : {std::vector<int>{1, 0, 0}, std::vector<int>{1, 1, 0}}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0);
  }

  const Electron_Form_Factor f = electron_form_factor(79).value();
  const std::array<std::array<double, 3>, 4> atoms = {
      {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}};
  std::vector<double> expected;
  for (const QJsonValue& value : json["rings"].toArray()) {
    const QJsonObject ring = value.toObject();
    const std::vector<int> g = test::ints(ring["hkl"]);
    const double d = 0.40782 / std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    std::complex<double> sum = 0;
    for (const auto& x : atoms) {
      sum += f(1 / (4 * d * d)) *
             std::polar(1.0, 2 * std::numbers::pi * (g[0] * x[0] + g[1] * x[1] + g[2] * x[2]));
    }
    expected.push_back(ring["multiplicity"].toInt() * std::norm(sum));
  }
  const double strongest = *std::max_element(expected.begin(), expected.end());
  const QJsonArray rings = json["rings"].toArray();
  for (qsizetype i = 0; i < rings.size(); ++i) {
    EXPECT_TRUE(near(rings[i].toObject()["intensity"].toDouble(),
                     expected[static_cast<std::size_t>(i)] / strongest, 1e-9))
        << i;
  }
}

// The text of the JSON's rings, from its key to the spots' key.
std::string rings_text(const std::string& out) {
  const std::size_t from = out.find("\"rings\"");
  return from == std::string::npos ? std::string() : out.substr(from, out.find("\"spots\"") - from);
}

// On hexagonal axes, --four-index gives every ring its (h k -(h+k) l) after the fields it had,
// which stay byte for byte as they were.
TEST(Pattern_Rings_Four_Index, HexagonalRingsGainHkilAndKeepTheirFields) {
  for (const std::vector<std::string>& cell :
       {std::vector<std::string>{"--system", "hexagonal"},
        std::vector<std::string>{"--system", "trigonal", "--lattice", "H"}}) {
    const std::vector<std::string> rings =
        with(cell, {"--a", "0.3209", "--c", "0.5211", "--zone", "1,1,0", "--rings", "on"});
    const test::Cli_Run four = run_pattern(with(rings, {"--four-index", "on"}));
    const QJsonArray listed = json_output(four)["rings"].toArray();
    ASSERT_GT(listed.size(), 5);
    for (const QJsonValue& value : listed) {
      const std::vector<int> hkl = test::ints(value.toObject()["hkl"]);
      ASSERT_EQ(hkl.size(), 3u);
      EXPECT_EQ(test::ints(value.toObject()["hkil"]),
                (std::vector<int>{hkl[0], hkl[1], -(hkl[0] + hkl[1]), hkl[2]}));
    }
    const std::string three = rings_text(run_pattern(with(rings, {"--four-index", "off"})).out);
    EXPECT_EQ(three.find("hkil"), std::string::npos);
    ASSERT_FALSE(three.empty());
    EXPECT_EQ(std::regex_replace(rings_text(four.out), std::regex(R"(, "hkil": \[[^\]]*\])"), ""),
              three);
  }
}

// A cubic cell has no four indices: --four-index is refused with or without rings, as for the
// spots, and nothing is written.
TEST(Pattern_Rings_Four_Index, CubicCellIsRefusedAsForTheSpots) {
  const std::vector<std::string> gold{"--system", "cubic",   "--lattice",    "F",
                                      "--a",      "0.40782", "--four-index", "on"};
  const test::Cli_Run spots = run_pattern(gold);
  const test::Cli_Run rings = run_pattern(with(gold, {"--rings", "on"}));
  EXPECT_EQ(rings.status, 2);
  EXPECT_EQ(rings.out, "");
  EXPECT_NE(rings.err.find("--four-index 'on'"), std::string::npos) << rings.err;
  EXPECT_NE(rings.err.find("hexagonal axes"), std::string::npos) << rings.err;
  EXPECT_EQ(rings.status, spots.status);
  EXPECT_EQ(rings.err, spots.err);
}

// Off, or not given, the output is today's: no rings, the same bytes.
TEST(Pattern_Rings_Cli_Off, LeavesTheOutputAsItWas) {
  const std::vector<std::string> gold{"--system", "cubic",   "--lattice", "F",
                                      "--a",      "0.40782", "--zone",    "0,1,1"};
  const test::Cli_Run plain = run_pattern(gold);
  EXPECT_FALSE(json_output(plain).contains("rings"));
  EXPECT_EQ(run_pattern(with(gold, {"--rings", "off"})).out, plain.out);
  const test::Cli_Run wrong = run_pattern(with(gold, {"--rings", "yes"}));
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("--rings"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace orlenta
