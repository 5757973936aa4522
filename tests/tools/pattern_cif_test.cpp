#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "approx.h"
#include "cli_run.h"
#include "table_rows.h"
#include "tools/pattern_cli.h"

namespace orlenta {
namespace {

using test::near;

const std::string silicon = ORLENTA_STRUCTURE_DATA "/si.cif";

using test::Cli_Run;
using test::run_pattern;

QJsonObject json_of(const Cli_Run& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

QJsonObject spot(const QJsonObject& pattern, int h, int k, int l) {
  for (const QJsonValue& value : pattern["spots"].toArray()) {
    const QJsonObject s = value.toObject();
    if (s["h"].toInt() == h && s["k"].toInt() == k && s["l"].toInt() == l) {
      return s;
    }
  }
  ADD_FAILURE() << "no spot " << h << " " << k << " " << l;
  return {};
}

TEST(Pattern_Cif, StructureSetsTheLatticeAndAnnotatesTheSpots) {
  const QJsonObject pattern =
      json_of(run_pattern({"--cif", silicon, "--zone", "1,1,0", "--order", "4"}));
  EXPECT_EQ(pattern["system"].toString(), "Cubic");
  EXPECT_EQ(pattern["lattice"].toString(), "Face Centered");
  EXPECT_TRUE(near(pattern["cell_volume_nm3"].toDouble(), 0.5431 * 0.5431 * 0.5431, 1e-12));
  const QJsonObject structure = pattern["structure"].toObject();
  EXPECT_EQ(structure["name"].toString(), "Silicon");
  EXPECT_EQ(structure["formula"].toString(), "Si");
  EXPECT_EQ(structure["space_group_number"].toInt(), 227);
  EXPECT_EQ(structure["atoms_in_cell"].toInt(), 8);

  const QJsonObject glide = spot(pattern, 0, 0, 2);
  EXPECT_EQ(glide["absence"].toString(), "symmetry");
  EXPECT_TRUE(glide["double_diffraction"].toBool());
  EXPECT_EQ(glide["f_abs"].toDouble(), 0.0);
  EXPECT_EQ(spot(pattern, 0, 0, 1)["absence"].toString(), "centring");
  EXPECT_FALSE(spot(pattern, 0, 0, 1)["double_diffraction"].toBool());
  EXPECT_TRUE(spot(pattern, 1, -1, 1)["absence"].isNull());
  EXPECT_EQ(spot(pattern, 0, 0, 0)["intensity"].toDouble(), 1.0);

  // Relative intensities: |F|^2 over the greatest |F|^2 of the spots other than 0 0 0.
  double max_squared = 0.0;
  for (const QJsonValue& value : pattern["spots"].toArray()) {
    const QJsonObject s = value.toObject();
    if (s["h"].toInt() != 0 || s["k"].toInt() != 0 || s["l"].toInt() != 0) {
      max_squared = std::max(max_squared, s["f_abs"].toDouble() * s["f_abs"].toDouble());
    }
  }
  for (const auto& [h, k, l] : {std::array{1, -1, 1}, std::array{2, -2, 0}, std::array{0, 0, 4}}) {
    const QJsonObject s = spot(pattern, h, k, l);
    EXPECT_TRUE(near(s["intensity"].toDouble(),
                     s["f_abs"].toDouble() * s["f_abs"].toDouble() / max_squared, 1e-12));
  }
}

// A file read with warnings says so in its structure; one read cleanly has no such field.
TEST(Pattern_Cif, WarningsOfTheReaderStandInTheStructure) {
  const QJsonObject warned =
      json_of(run_pattern({"--cif", ORLENTA_STRUCTURE_DATA "/copper_refined.cif"}))["structure"]
          .toObject();
  ASSERT_EQ(warned["warnings"].toArray().size(), 1);
  EXPECT_TRUE(warned["warnings"].toArray()[0].toString().contains("occupancy 1.02 taken as 1"));
  EXPECT_FALSE(
      json_of(run_pattern({"--cif", silicon}))["structure"].toObject().contains("warnings"));
}

TEST(Pattern_Cif, FreeConstantOverridesTheFile) {
  const QJsonObject pattern = json_of(run_pattern({"--cif", silicon, "--a", "0.6"}));
  EXPECT_TRUE(near(pattern["cell_volume_nm3"].toDouble(), 0.216, 1e-12));
  EXPECT_EQ(pattern["structure"].toObject()["formula"].toString(), "Si");
}

TEST(Pattern_Cif, CsvGainsTheStructureColumns) {
  const Cli_Run run =
      run_pattern({"--cif", silicon, "--zone", "1,1,0", "--order", "2", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with(
      "h,k,l,x_mm,y_mm,weight,allowed,d_nm,f_abs,intensity,absence,double_diffraction\n"));
  EXPECT_NE(run.out.find("\n0,0,2,"), std::string::npos);
  const std::size_t row = run.out.find("\n0,0,2,");
  const std::string line = run.out.substr(row + 1, run.out.find('\n', row + 1) - row - 1);
  EXPECT_TRUE(line.ends_with(",0.0,0.0,symmetry,true")) << line;
}

struct Refused_Case {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;  // a piece of the error
};

class Pattern_Cif_Refused : public ::testing::TestWithParam<Refused_Case> {};

TEST_P(Pattern_Cif_Refused, ExitsWithTwoAndNamesTheRule) {
  const Cli_Run run = run_pattern(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern_Cif_Refused,
    ::testing::Values(
        Refused_Case{"SystemWithCif",
                     {"--cif", silicon, "--system", "cubic"},
                     "--system 'cubic': not with --cif"},
        Refused_Case{"LatticeWithCif",
                     {"--cif", silicon, "--lattice", "F"},
                     "--lattice 'F': not with --cif"},
        Refused_Case{"FixedAngle", {"--cif", silicon, "--alpha", "80"}, "fixes alpha at 90"},
        Refused_Case{"BlockWithoutCif", {"--block", "silicon"}, "--block 'silicon'"},
        Refused_Case{"MissingBlock",
                     {"--cif", silicon, "--block", "quartz"},
                     "no data block named 'quartz'"},
        Refused_Case{"NotAFile", {"--cif", "/nonexistent/x.cif"}, "--cif '/nonexistent/x.cif'"}),
    test::Row_Name());

}  // namespace
}  // namespace orlenta
