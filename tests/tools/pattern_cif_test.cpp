/*
 * Checks the pattern command when the crystal comes from a CIF file, for kinematic and for
 * dynamical intensities. Most tests run the command and read its JSON or CSV, looking up single
 * spots by their indices; a table of refused option combinations checks the error texts. The
 * dynamical tests compare runs with and without the extra calculation, and the last one calls the
 * underlying functions directly, from options through structure, state, pattern and annotation to
 * the values that are drawn. Silicon serves as the main example because its glide planes forbid
 * reflections such as (0 0 2) that double diffraction can still fill.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "approx.h"
#include "cli_run.h"
#include "dynamical/dynamical_annotation.h"
#include "physics/compute_pattern.h"
#include "session/state_computation.h"
#include "table_rows.h"
#include "tools/dynamical_report.h"
#include "tools/pattern_cli.h"
#include "tools/pattern_state.h"

namespace orlenta {
namespace {

using test::near;

// Has to be defined before silicon_110 below, which copies it while the file's globals are
// initialized in order of definition.
const std::string silicon = ORLENTA_STRUCTURE_DATA "/si.cif";

using test::Cli_Run;
using test::run_pattern;
using test::with;

// The status check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value. Output that does not parse gives an empty object, so the caller's own checks then fail as
// well.
QJsonObject json_of(const Cli_Run& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// Searches the list from the front and returns the first match. A spot that is missing is recorded
// as a failure and the test goes on with an empty object, whose numbers read as 0.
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

  // (0 0 2) has zero amplitude, yet (1 -1 1) and (-1 1 1) are both allowed in this zone and add up
  // to it, so a beam diffracted twice can arrive there. (0 0 1) is ruled out by the centring; sums
  // of allowed reflections stay on the face-centred lattice and never reach it.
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
  // The direct beam is left out of the maximum: its amplitude would otherwise set the scale, while
  // its intensity is simply reported as 1.
  for (const QJsonValue& value : pattern["spots"].toArray()) {
    const QJsonObject s = value.toObject();
    if (s["h"].toInt() != 0 || s["k"].toInt() != 0 || s["l"].toInt() != 0) {
      max_squared = std::max(max_squared, s["f_abs"].toDouble() * s["f_abs"].toDouble());
    }
  }
  // All three satisfy h + k = 0, so they lie in the [1 1 0] zone that was requested.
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
  // Asserted before the next line reads element 0.
  ASSERT_EQ(warned["warnings"].toArray().size(), 1);
  EXPECT_TRUE(warned["warnings"].toArray()[0].toString().contains("occupancy 1.02 taken as 1"));
  EXPECT_FALSE(
      json_of(run_pattern({"--cif", silicon}))["structure"].toObject().contains("warnings"));
}

TEST(Pattern_Cif, FreeConstantOverridesTheFile) {
  // The cubic system ties b and c to a, so one option changes the whole cell: 0.6^3 = 0.216 nm^3.
  // The atoms still come from the file, as the formula shows.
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
  // The leading newline ties the match to the start of a line, so the same digits further along a
  // row cannot match. The substring then starts one past that newline and ends before the next
  // one.
  const std::size_t row = run.out.find("\n0,0,2,");
  const std::string line = run.out.substr(row + 1, run.out.find('\n', row + 1) - row - 1);
  // The last four columns are f_abs, intensity, absence and double_diffraction, so the row has
  // zero amplitude and intensity but is marked as reachable.
  EXPECT_TRUE(line.ends_with(",0.0,0.0,symmetry,true")) << line;
}

// Lives in the unnamed namespace, so it cannot clash with a type of the same name in another test
// source.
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

// The rows cover options that exclude each other, options that need another one, and values out of
// range. With --gmax 2 nothing is left to compute: the shortest silicon reflection, {111}, has |g|
// = 1.732 / 0.5431 = 3.19 nm^-1. The range 50:10:5 fails because its start lies beyond its end.
// Alpha is refused because the file's cubic cell already fixes it.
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
        Refused_Case{"NotAFile", {"--cif", "/nonexistent/x.cif"}, "--cif '/nonexistent/x.cif'"},
        Refused_Case{"NegativeThickness",
                     {"--cif", silicon, "--dynamical", "--thickness", "10,-1"},
                     "--thickness '10,-1'"},
        Refused_Case{"ThicknessRangeBackwards",
                     {"--cif", silicon, "--dynamical", "--thickness", "50:10:5"},
                     "--thickness '50:10:5'"},
        Refused_Case{"GmaxHoldsNoBeam",
                     {"--cif", silicon, "--dynamical", "--thickness", "10", "--gmax", "2"},
                     "--gmax '2': g_max 2 nm^-1 holds no reflection"},
        Refused_Case{"DynamicalWithTilt",
                     {"--cif", silicon, "--dynamical", "--thickness", "10", "--tilt", "1,0"},
                     "--tilt '1,0': not with --dynamical"},
        Refused_Case{"DynamicalWithoutStructure",
                     {"--dynamical", "--thickness", "10"},
                     "--dynamical: needs a crystal structure"},
        Refused_Case{
            "DynamicalWithoutThickness", {"--cif", silicon, "--dynamical"}, "needs --thickness"},
        Refused_Case{"ThicknessWithoutDynamical",
                     {"--cif", silicon, "--thickness", "10"},
                     "--thickness '10': needs --dynamical"},
        Refused_Case{"TiltOfOneAngle",
                     {"--cif", silicon, "--dynamical", "--thickness", "10", "--beam-tilt", "1"},
                     "--beam-tilt '1'"},
        Refused_Case{"AbsorptionOfOne",
                     {"--cif", silicon, "--dynamical", "--thickness", "10", "--absorption", "1"},
                     "--absorption '1'"}),
    test::Row_Name());

// Common start of the dynamical command lines; each test appends its own options to a copy.
const std::vector<std::string> silicon_110{"--cif",   silicon, "--zone",    "1,1,0",
                                           "--order", "2",     "--voltage", "200"};

TEST(Pattern_Cif_Dynamical, JsonGivesTheSettingsAndEachBeamsIntensityPerThickness) {
  // The range reads start:end:step with the end included, so 0:50:25 gives the three thicknesses
  // 0, 25 and 50 nm. The other settings checked below are defaults, as only the thickness is
  // passed.
  const Cli_Run run = run_pattern(with(silicon_110, {"--dynamical", "--thickness", "0:50:25"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject pattern = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  const QJsonObject dynamical = pattern["dynamical"].toObject();
  EXPECT_EQ(dynamical["thickness_nm"].toArray(), (QJsonArray{0.0, 25.0, 50.0}));
  EXPECT_GT(dynamical["beams"].toInt(), 100);
  EXPECT_EQ(dynamical["gmax_nm_inv"].toDouble(), 30.0);
  EXPECT_EQ(dynamical["laue_zones"].toInt(), 0);
  EXPECT_EQ(dynamical["absorption"].toDouble(), 0.0);
  EXPECT_EQ(dynamical["precession_mrad"].toDouble(), 0.0);

  // One value per thickness, in the same order. At 0 nm nothing has been scattered yet, so the
  // direct beam holds all the intensity and the others hold none; by 50 nm it has lost more than a
  // tenth.
  const QJsonArray direct = spot(pattern, 0, 0, 0)["dynamical_intensity"].toArray();
  ASSERT_EQ(direct.size(), 3);
  EXPECT_NEAR(direct[0].toDouble(), 1.0, 1e-9);
  EXPECT_LT(direct[2].toDouble(), 0.9);
  // The glide-forbidden (0 0 2) is reached by double diffraction; (0 0 1) is no beam at all.
  const QJsonArray glide = spot(pattern, 0, 0, 2)["dynamical_intensity"].toArray();
  EXPECT_LT(glide[0].toDouble(), 1e-12);
  EXPECT_GT(glide[2].toDouble(), 0.01);
  EXPECT_TRUE(spot(pattern, 0, 0, 1)["dynamical_intensity"].isNull());
}

// Taking the dynamical fields out of a dynamical run leaves the kinematic run byte for byte.
TEST(Pattern_Cif_Dynamical, AddsFieldsAndChangesNothingElse) {
  for (const std::string format : {"json", "csv"}) {
    const Cli_Run plain = run_pattern(with(silicon_110, {"--format", format}));
    const Cli_Run dynamical =
        run_pattern(with(silicon_110, {"--format", format, "--dynamical", "--thickness", "10,20"}));
    ASSERT_EQ(dynamical.status, 0) << dynamical.err;
    std::string stripped = dynamical.out;
    if (format == "json") {
      // Works only while the whole settings object stands on one line, since the pattern runs from
      // its indentation to the next newline.
      stripped = std::regex_replace(stripped, std::regex(R"(  "dynamical": \{[^\n]*\n)"), "");
      // The value is null for a spot that is no beam, otherwise a flat array; the pattern ends at
      // the first closing bracket, so a nested array would not be removed whole.
      stripped = std::regex_replace(
          stripped, std::regex(R"(, "dynamical_intensity": (null|\[[^\]]*\]))"), "");
    } else {
      EXPECT_NE(dynamical.out.find(",dynamical_10.0nm,dynamical_20.0nm\n"), std::string::npos);
      // Drops the last two fields of every line, header included, because the run asks for two
      // thicknesses. A third thickness would need a third field in the pattern.
      stripped = std::regex_replace(stripped, std::regex(R"(,[^,\n]*,[^,\n]*\n)"), "\n");
    }
    EXPECT_EQ(stripped, plain.out);
  }
}

// The image shows the first thickness: a forbidden reflection that double diffraction fills is
// drawn as the intensity it has, relative to the strongest diffracted beam.
TEST(Pattern_Cif_Dynamical, FigureDrawsTheFirstThickness) {
  // Stands in for a parsed command line: the keys are option names without their dashes, and the
  // values are still text.
  Option_Values given{{"cif", silicon}, {"zone", "1,1,0"}, {"order", "2"}, {"voltage", "200"}};
  const std::optional<Crystal_Structure> structure = structure_from_options(given);
  // The optional is dereferenced from here on, so an unreadable file has to end the test at this
  // point.
  ASSERT_TRUE(structure.has_value());
  Parameter_State state = state_from_options(given, &*structure);
  const Pattern_Computation computation = compute_pattern(state);
  const Pattern_Annotation kinematic = annotate_pattern(computation.result, state, *structure);
  Dynamical_Options options;
  // Deliberately not in ascending order: the first thickness is the first one given, 60 nm, and
  // not the smallest.
  options.thickness_nm = {60, 5};
  const Dynamical_Pass pass =
      compute_dynamical_pass(options, *structure, state, computation.result, given);
  // Takes the kinematic annotation as its base and the intensities of one thickness, here the
  // front entry, which belongs to 60 nm.
  const Pattern_Annotation drawn =
      dynamical_annotation(kinematic, pass.spot_beams, pass.intensities.front());

  double strongest = 0;
  // The intensity and absence lists run parallel to indices_all, so one row number addresses the
  // same reflection in all of them.
  for (std::size_t row = 0; row < computation.result.indices_all.size(); ++row) {
    const Grid_Position& p = computation.result.indices_all[row];
    const Miller_Index g = miller_of(p, computation.result.hkl_order);
    // The direct beam is drawn at a fixed 1 and skipped, because counting it would make the final
    // check on the strongest diffracted beam pass by itself.
    if (g == Miller_Index{0, 0, 0}) {
      EXPECT_EQ(drawn.intensity[row], 1.0);
      continue;
    }
    strongest = std::max(strongest, drawn.intensity[row]);
    // Marked as symmetry-absent before and as allowed afterwards, so that it is drawn like any
    // other spot. The limit of 0.05 is relative to the strongest diffracted beam, not to the
    // incident one.
    if (g == Miller_Index{0, 0, 2}) {
      EXPECT_EQ(kinematic.absence[row], Absence::symmetry);
      EXPECT_EQ(drawn.absence[row], Absence::allowed);
      EXPECT_GT(drawn.intensity[row], 0.05);
    }
    // Centring absences keep their mark, as no chain of diffractions leads to them.
    if (kinematic.absence[row] == Absence::centring) {
      EXPECT_EQ(drawn.absence[row], Absence::centring);
    }
  }
  // Exact equality is right here, since the strongest beam is divided by itself and x / x is
  // exactly 1 in floating point.
  EXPECT_EQ(strongest, 1.0);
}

}  // namespace
}  // namespace orlenta
