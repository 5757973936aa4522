/*
 * Checks the dynamical diffraction output for silicon seen along zone 1,1,0. Most tests go through
 * the command line: run_pattern returns exit status, output and error text, which are parsed as
 * JSON, compared as bytes or searched for a message. The last test skips the command line and
 * calls the library in the tool's terms: options to structure, state, computed pattern, kinematic
 * annotation, dynamical pass and finally the redrawn annotation. The command-line tests build on
 * one shared argument list, extended per case by with().
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <regex>
#include <string>
#include <vector>

#include "cli_run.h"
#include "dynamical/dynamical_annotation.h"
#include "physics/compute_pattern.h"
#include "structure/read_cif.h"
#include "table_rows.h"
#include "tools/dynamical_report.h"
#include "tools/pattern_state.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;
using test::Cli_Run;
using test::run_pattern;

// The macro must expand to a string literal, since the path is joined by literal concatenation.
// This constant has to stay above silicon_110, which copies it during initialisation in order of
// definition.
const std::string silicon = ORLENTA_STRUCTURE_DATA "/si.cif";

// Linear search by Miller indices. A missing spot records a non-fatal failure and yields an empty
// object, so the caller carries on and must check sizes itself before relying on the contents.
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

const std::vector<std::string> silicon_110{"--cif",   silicon, "--zone",    "1,1,0",
                                           "--order", "2",     "--voltage", "200"};

// Takes the base list by value, so appending never alters the shared silicon_110.
std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

TEST(Pattern_Dynamical, JsonGivesTheSettingsAndEachBeamsIntensityPerThickness) {
  const Cli_Run run = run_pattern(with(silicon_110, {"--dynamical", "--thickness", "0:50:25"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject pattern = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  const QJsonObject dynamical = pattern["dynamical"].toObject();
  // The range start:end:step includes both ends: 0:50:25 gives 0, 25 and 50, so index 2 in the
  // arrays below is 50 nm.
  EXPECT_EQ(dynamical["thickness_nm"].toArray(), (QJsonArray{0.0, 25.0, 50.0}));
  EXPECT_GT(dynamical["beams"].toInt(), 100);
  // None of these four settings is on the command line, so the values pin the defaults.
  EXPECT_EQ(dynamical["gmax_nm_inv"].toDouble(), 30.0);
  EXPECT_EQ(dynamical["laue_zones"].toInt(), 0);
  EXPECT_EQ(dynamical["absorption"].toDouble(), 0.0);
  EXPECT_EQ(dynamical["precession_mrad"].toDouble(), 0.0);

  const QJsonArray direct = spot(pattern, 0, 0, 0)["dynamical_intensity"].toArray();
  ASSERT_EQ(direct.size(), 3);
  // At zero thickness nothing has scattered yet: the direct beam holds all the intensity and (0 0
  // 2) none. By 50 nm the direct beam must have lost over a tenth.
  EXPECT_NEAR(direct[0].toDouble(), 1.0, 1e-9);
  EXPECT_LT(direct[2].toDouble(), 0.9);
  // The glide-forbidden (0 0 2) is reached by double diffraction; (0 0 1) is no beam at all.
  const QJsonArray glide = spot(pattern, 0, 0, 2)["dynamical_intensity"].toArray();
  EXPECT_LT(glide[0].toDouble(), 1e-12);
  EXPECT_GT(glide[2].toDouble(), 0.01);
  // The spot must still be listed, with a null intensity, because spot() fails the test if it is
  // absent.
  EXPECT_TRUE(spot(pattern, 0, 0, 1)["dynamical_intensity"].isNull());
}

// Taking the dynamical fields out of a dynamical run leaves the kinematic run byte for byte.
TEST(Pattern_Dynamical, AddsFieldsAndChangesNothingElse) {
  for (const std::string format : {"json", "csv"}) {
    const Cli_Run plain = run_pattern(with(silicon_110, {"--format", format}));
    const Cli_Run dynamical =
        run_pattern(with(silicon_110, {"--format", format, "--dynamical", "--thickness", "10,20"}));
    ASSERT_EQ(dynamical.status, 0) << dynamical.err;
    std::string stripped = dynamical.out;
    if (format == "json") {
      // Relies on the whole "dynamical" object standing on one line indented by two spaces; the
      // match takes its newline too, so no blank line is left.
      stripped = std::regex_replace(stripped, std::regex(R"(  "dynamical": \{[^\n]*\n)"), "");
      stripped = std::regex_replace(
          stripped, std::regex(R"(, "dynamical_intensity": (null|\[[^\]]*\]))"), "");
    } else {
      EXPECT_NE(dynamical.out.find(",dynamical_10.0nm,dynamical_20.0nm\n"), std::string::npos);
      // Drops the last two columns of each line, header included, and puts the newline back. The
      // count of two matches the two thicknesses "10,20"; another thickness needs another column
      // in the pattern.
      stripped = std::regex_replace(stripped, std::regex(R"(,[^,\n]*,[^,\n]*\n)"), "\n");
    }
    EXPECT_EQ(stripped, plain.out);
  }
}

// One refused command line. The arguments are complete, so a row can leave out the structure, and
// message is a fragment that the error text must contain.
struct Bad_Row {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

class Pattern_Dynamical_Refusal : public ::testing::TestWithParam<Bad_Row> {};

TEST_P(Pattern_Dynamical_Refusal, ExitsTwoNamingTheOption) {
  const Cli_Run run = run_pattern(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

// One bad entry refuses a whole list, as in "10,-1". For --gmax 2, silicon's shortest allowed
// reflection (1 1 1) lies at sqrt(3) / 0.5431 = 3.19 nm^-1, outside the limit.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Pattern_Dynamical_Refusal,
    ::testing::Values(
        Bad_Row{"negative_thickness", with(silicon_110, {"--dynamical", "--thickness", "10,-1"}),
                "--thickness '10,-1'"},
        Bad_Row{"range_backwards", with(silicon_110, {"--dynamical", "--thickness", "50:10:5"}),
                "--thickness '50:10:5'"},
        Bad_Row{"gmax_holds_no_beam",
                with(silicon_110, {"--dynamical", "--thickness", "10", "--gmax", "2"}),
                "--gmax '2': g_max 2 nm^-1 holds no reflection"},
        Bad_Row{"no_structure",
                {"--dynamical", "--thickness", "10"},
                "--dynamical: needs a crystal structure"},
        Bad_Row{"no_thickness", with(silicon_110, {"--dynamical"}), "needs --thickness"},
        Bad_Row{"thickness_alone", with(silicon_110, {"--thickness", "10"}),
                "--thickness '10': needs --dynamical"},
        Bad_Row{"tilt_one_angle",
                with(silicon_110, {"--dynamical", "--thickness", "10", "--beam-tilt", "1"}),
                "--beam-tilt '1'"},
        Bad_Row{"absorption_one",
                with(silicon_110, {"--dynamical", "--thickness", "10", "--absorption", "1"}),
                "--absorption '1'"}),
    test::Row_Name{});

// The image shows the first thickness: a forbidden reflection that double diffraction fills is
// drawn as the intensity it has, relative to the strongest diffracted beam.
TEST(Pattern_Dynamical, FigureDrawsTheFirstThickness) {
  Option_Values given{{"cif", silicon}, {"zone", "1,1,0"}, {"order", "2"}, {"voltage", "200"}};
  const std::optional<Crystal_Structure> structure = structure_from_options(given);
  ASSERT_TRUE(structure.has_value());
  Parameter_State state = state_from_options(given, &*structure);
  const Pattern_Computation computation = compute_pattern(state);
  const Pattern_Annotation kinematic = annotate_pattern(computation.result, state, *structure);
  Dynamical_Options options;
  // The larger thickness comes first, so front() below stands for the first one listed, not the
  // thinnest.
  options.thickness_nm = {60, 5};
  const Dynamical_Pass pass =
      compute_dynamical_pass(options, *structure, state, computation.result, given);
  const Pattern_Annotation drawn =
      dynamical_annotation(kinematic, pass.spot_beams, pass.intensities.front());

  double strongest = 0;
  for (std::size_t row = 0; row < computation.result.indices_all.size(); ++row) {
    const Grid_Position& p = computation.result.indices_all[row];
    const Miller_Index g = miller_of(p, computation.result.hkl_order);
    // The direct beam is expected at 1 and left out of the maximum, because the other intensities
    // are relative to the strongest diffracted beam.
    if (g == Miller_Index{0, 0, 0}) {
      EXPECT_EQ(drawn.intensity[row], 1.0);
      continue;
    }
    strongest = std::max(strongest, drawn.intensity[row]);
    // Two allowed reflections of this zone add up to it: (1 -1 1) + (-1 1 1) = (0 0 2). It
    // therefore turns from a symmetry absence into an allowed spot.
    if (g == Miller_Index{0, 0, 2}) {
      EXPECT_EQ(kinematic.absence[row], Absence::symmetry);
      EXPECT_EQ(drawn.absence[row], Absence::allowed);
      EXPECT_GT(drawn.intensity[row], 0.05);
    }
    // Double diffraction cannot fill these: sums of face-centred reflections never mix odd and
    // even indices, so one such as (0 0 1) stays absent.
    if (kinematic.absence[row] == Absence::centring) {
      EXPECT_EQ(drawn.absence[row], Absence::centring);
    }
  }
  // Exact comparison works because the largest value divided by itself is exactly 1.
  EXPECT_EQ(strongest, 1.0);
}

}  // namespace
}  // namespace orlenta
