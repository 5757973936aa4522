/*
 * Tests a command line tool that computes an electron diffraction pattern for a crystal, prints
 * its spots as JSON or CSV and can also save a picture of them. Many cases go through run_pattern
 * and check the returned status, output and error text, either against known crystal values or
 * against the same computation done here without the tool. Parameterised suites keep tables of
 * accepted, refused, round-trip, four-index and switch cases, where a row is a command line with
 * what it must give. Cases about the environment, file-size limits or a full output device start
 * the built program through run_tool instead. Files are written to a temporary folder that belongs
 * to the one test using it.
 */
#include "tools/pattern_cli.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

#include "approx.h"
#include "cli_run.h"
#include "figure/pattern_figure.h"
#include "figure/save_figure.h"
#include "physics/compute_pattern.h"
#include "session/name_setting.h"
#include "session/parameter_acceptance.h"
#include "session/parameter_state.h"
#include "session/state_computation.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;  // found by argument-dependent lookup for the rows here

using test::near;

using test::Cli_Run;
using test::run_pattern;

// The checks here do not stop the test: for text that is not a JSON object the caller gets an
// empty object, whose missing keys read as 0, an empty string or an empty array. Callers therefore
// check the number of spots before they loop over them.
QJsonObject parse_json(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_TRUE(document.isObject());
  return document.object();
}

// Runs the tool, expects success, and returns its JSON.
QJsonObject run_json(const std::vector<std::string>& arguments) {
  const Cli_Run run = run_pattern(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  // A successful run must be silent on standard error, so a stray warning fails the test even when
  // the JSON is right.
  EXPECT_EQ(run.err, "");
  return parse_json(run.out);
}

// std::getline drops the line feed and yields no empty last line for text that ends in one. A
// header and 121 rows, each ended by a line feed, thus give 122 entries.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// toInt() gives 0 for a key that is missing or whose number is not whole, so a 0 from here does
// not prove that the key was there.
int index_of(const QJsonObject& spot, const char* key) {
  return spot[key].toInt();
}

// Gives no options at all, so a change to any default of the cell, voltage, deviation or order
// shows up here.
TEST(Pattern_Cli, DefaultRunIsTheTriclinicZeroLayerOfZone111) {
  const QJsonObject json = run_json({});
  EXPECT_EQ(json["system"].toString(), "Triclinic");
  EXPECT_EQ(json["lattice"].toString(), "Primitive");
  EXPECT_TRUE(near(json["wavelength_nm"].toDouble(), 0.0037014489, 0.0, 1e-9));
  EXPECT_TRUE(near(json["cell_volume_nm3"].toDouble(), 0.81379, 0.0, 1e-5));
  EXPECT_TRUE(near(json["rec_const_ave"].toDouble(), 0.0042308, 0.0, 1e-7));
  // The deviation is entered in percent and reported as a fraction: the default of 10 % reads 0.1.
  EXPECT_EQ(json["deviation_fraction"].toDouble(), 0.1);
  EXPECT_EQ(json["order"].toInt(), 5);

  const QJsonArray spots = json["spots"].toArray();
  // With order 5 the indices run from -5 to 5, and the zone law for [1 1 1] keeps the triples with
  // h + k + l = 0. There are 3 * 5 * 5 + 3 * 5 + 1 = 91 of them. ASSERT stops here on a wrong
  // count, since an empty array would let the loop pass unchecked.
  ASSERT_EQ(spots.size(), 91);
  for (const QJsonValue& value : spots) {
    const QJsonObject spot = value.toObject();
    const int h = index_of(spot, "h");
    const int k = index_of(spot, "k");
    const int l = index_of(spot, "l");
    EXPECT_EQ(h + k + l, 0) << h << " " << k << " " << l;
    EXPECT_TRUE(spot["allowed"].toBool());
    EXPECT_TRUE(near(spot["weight"].toDouble(), 1.0, 1e-9));
    EXPECT_EQ(spot["label"].toString().toStdString(), hkl_label(h, k, l));
    // The direct beam (0 0 0) belongs to no set of planes, so its spacing is not finite. JSON has
    // no number for that and the field must be null, for this spot and no other.
    EXPECT_EQ(spot["d_nm"].isNull(), h == 0 && k == 0 && l == 0);
  }

  const QJsonArray range = json["range_mm"].toArray();
  ASSERT_EQ(range.size(), 2);
  EXPECT_LT(range[0].toDouble(), 0.0);
  // The plotted range is centred on the direct beam, so its two ends must be exact negatives of
  // each other, with no tolerance.
  EXPECT_EQ(range[0].toDouble(), -range[1].toDouble());
}

TEST(Pattern_Cli, SpotsComeInGridOrder) {
  const QJsonArray spots = run_json({"--system", "cubic", "--zone", "0,0,1"})["spots"].toArray();
  // Zone [0 0 1] forces l = 0 and leaves h and k free from -5 to 5, which is 11 * 11 = 121 spots.
  ASSERT_EQ(spots.size(), 121);
  for (qsizetype i = 1; i < spots.size(); ++i) {
    const QJsonObject before = spots[i - 1].toObject();
    const QJsonObject after = spots[i].toObject();
    const auto key = [](const QJsonObject& spot) {
      return std::tuple{index_of(spot, "h"), index_of(spot, "k"), index_of(spot, "l")};
    };
    // Tuples compare h first, then k, then l. The strict comparison also rules out a spot that is
    // listed twice.
    EXPECT_LT(key(before), key(after));
  }
}

TEST(Pattern_Cli, CubicFaceCenteredZone001SplitsByParity) {
  const Cli_Run run = run_pattern(
      {"--system", "cubic", "--lattice", "F", "--a", "0.4", "--zone", "0,0,1", "--voltage", "200"});
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject json = parse_json(run.out);
  EXPECT_EQ(json["system"].toString(), "Cubic");
  EXPECT_EQ(json["lattice"].toString(), "Face Centered");
  // The wavelength depends on the voltage alone: 1.22643 / sqrt(V + 0.978475e-6 V^2) nm with V =
  // 200000 gives 0.0025079 nm.
  EXPECT_TRUE(near(json["wavelength_nm"].toDouble(), 0.0025079424, 0.0, 1e-10));
  EXPECT_TRUE(near(json["cell_volume_nm3"].toDouble(), 0.064, 1e-12));

  const QJsonArray spots = json["spots"].toArray();
  ASSERT_EQ(spots.size(), 121);
  int allowed = 0;
  bool found_200 = false;
  for (const QJsonValue& value : spots) {
    const QJsonObject spot = value.toObject();
    const int h = index_of(spot, "h");
    const int k = index_of(spot, "k");
    // The parity rule below is shortened for l = 0, so a spot from another layer has to stop the
    // test before the rule is applied to it.
    ASSERT_EQ(index_of(spot, "l"), 0);
    // Face centring: h, k, l all even or all odd; with l = 0 both h and k even.
    const bool expected = h % 2 == 0 && k % 2 == 0;
    EXPECT_EQ(spot["allowed"].toBool(), expected) << h << " " << k;
    allowed += expected ? 1 : 0;
    if (h == 2 && k == 0) {
      found_200 = true;
      // In a cubic cell d = a / sqrt(h^2 + k^2 + l^2), here 0.4 / 2 = 0.2 nm.
      EXPECT_TRUE(near(spot["d_nm"].toDouble(), 0.2, 1e-12));
      // The distance on the screen is camera length times wavelength over d. With the default
      // camera length of 1 m that is 0.0025079424 / 0.2 * 1000, about 12.54 mm, and the positive
      // sign shows that h points along x in this setting.
      EXPECT_TRUE(near(spot["x_mm"].toDouble(), 2 * 0.0025079424 / 0.4 * 1000, 1e-8));
    }
  }
  // The even values between -5 and 5 are -4, -2, 0, 2 and 4, so 5 * 5 = 25 spots remain. The sum
  // guards against a run in which the loop met fewer spots of the right kind.
  EXPECT_EQ(allowed, 25);
  EXPECT_TRUE(found_200);
  // The label source keeps its backslashes through the JSON escaping.
  EXPECT_NE(run.out.find(R"("h": 1, "k": 0, "l": 0,)"), std::string::npos);
  // Searches the raw text, not the parsed object, because parsing would already have turned each
  // doubled backslash back into a single one.
  EXPECT_NE(run.out.find(R"("label": "$(1\\ 0\\ 0)$")"), std::string::npos);
  EXPECT_NE(run.out.find(R"("label": "$(\\overline{1}\\ 0\\ 0)$")"), std::string::npos);
}

// The JSON doubles convert back to exactly the values that the computation gives for the same
// state: built here directly, without the tool.
struct Round_Trip_Case {
  const char* name;
  std::vector<std::string> arguments;
  // A function rather than a finished state, so that accepted_state and its check run inside the
  // test that uses them and not while the cases are being registered.
  std::function<Parameter_State()> state;
};

// Builds a state from typed texts by way of accept_parameters. The system and lattice codes are
// set first, since they decide which entries are free: a cubic cell needs only a, and its table
// leaves out the tied edges and the fixed angles.
Parameter_State accepted_state(Whole system_no, Whole bravais,
                               const std::map<Entry, std::string>& texts) {
  Parameter_State state;
  state.System_No = system_no;
  state.bravais = bravais;
  // at() throws for an entry that the table lacks, so a row must list each entry that the
  // acceptance asks for. A forgotten one ends the test with an exception instead of passing as an
  // empty field.
  const Acceptance_Outcome outcome = accept_parameters(
      state, [&](Entry entry) -> std::optional<std::string> { return texts.at(entry); });
  EXPECT_EQ(outcome.kind, Acceptance_Outcome::Kind::Accepted) << outcome.reason;
  return state;
}

class Pattern_Cli_Round_Trip : public ::testing::TestWithParam<Round_Trip_Case> {};

// Computes the pattern a second time from an equal state and compares field by field with
// EXPECT_EQ, which allows no rounding. This holds only if the tool prints enough digits for a
// double to be read back unchanged, for which 17 significant digits always suffice.
TEST_P(Pattern_Cli_Round_Trip, DoublesReadBackBitForBit) {
  const QJsonObject json = run_json(GetParam().arguments);

  Parameter_State state = GetParam().state();
  // The names must be filled in before the figure is built and before they are compared with the
  // JSON below; the codes alone do not provide the texts.
  set_names(state);
  const Pattern_Computation expected = compute_pattern(state);
  ASSERT_EQ(expected.result.failure, "");
  const Figure figure = build_pattern_figure(expected.result, state);

  EXPECT_EQ(json["system"].toString().toStdString(), state.Crystal_System);
  EXPECT_EQ(json["lattice"].toString().toStdString(), state.Bravais_Lattice);
  EXPECT_EQ(json["wavelength_nm"].toDouble(), expected.geometry.wavelength);
  EXPECT_EQ(json["cell_volume_nm3"].toDouble(), expected.geometry.cell_volume);
  EXPECT_EQ(json["rec_const_ave"].toDouble(), expected.result.rec_const_ave);
  EXPECT_EQ(json["deviation_fraction"].toDouble(), state.spotD.value());
  EXPECT_EQ(json["order"].toInt(), expected.result.hkl_order);
  // The range is optional, so it has to be present before the two lines below dereference it.
  ASSERT_TRUE(figure.range.has_value());
  EXPECT_EQ(json["range_mm"].toArray()[0].toDouble(), figure.range->lo);
  EXPECT_EQ(json["range_mm"].toArray()[1].toDouble(), figure.range->hi);
  // The factors stand in a fixed order because floating-point multiplication is not associative.
  // Regrouping them could change the last bit and break the exact comparison.
  EXPECT_EQ(json["label_offset_mm"].toDouble(),
            0.2 * expected.result.rec_const_ave * state.cameraC.value() * 1000.0);

  const QJsonArray spots = json["spots"].toArray();
  // indices_all holds the spots of the pattern including the extinct ones, while indices holds the
  // allowed ones. Both are walked in the same order below.
  const auto& all = expected.result.indices_all;
  ASSERT_EQ(spots.size(), static_cast<qsizetype>(all.size()));
  const Whole n = expected.result.hkl_order;
  std::size_t allowed_row = 0;
  for (std::size_t row = 0; row < all.size(); ++row) {
    const QJsonObject spot = spots[static_cast<qsizetype>(row)].toObject();
    // The stored indices are counted from 0 and shifted by the order. With order 5 a stored 0
    // means -5, 5 means 0 and 10 means 5.
    const int h = all[row].i - static_cast<int>(n);
    const int k = all[row].j - static_cast<int>(n);
    const int l = all[row].m - static_cast<int>(n);
    ASSERT_EQ(index_of(spot, "h"), h);
    ASSERT_EQ(index_of(spot, "k"), k);
    ASSERT_EQ(index_of(spot, "l"), l);
    const Spot& point = expected.result.diff_spot_all[row];
    EXPECT_EQ(spot["x_mm"].toDouble(), point.x);
    EXPECT_EQ(spot["y_mm"].toDouble(), point.y);
    EXPECT_EQ(spot["weight"].toDouble(), point.weight);
    // Walks the two lists together: allowed_row points at the next allowed spot still to be met,
    // and moves on only when the current row equals it. The bounds test comes first, since the
    // extinct spots after the last allowed one would otherwise read past the end of indices.
    const bool allowed = allowed_row < expected.result.indices.size() &&
                         expected.result.indices[allowed_row] == all[row];
    allowed_row += allowed ? 1 : 0;
    EXPECT_EQ(spot["allowed"].toBool(), allowed);
    const double d = plane_spacing(expected.geometry, h, k, l);
    // The spacing of (0 0 0) is not finite and must appear as null; for any other spot the number
    // has to match exactly.
    if (std::isfinite(d)) {
      EXPECT_EQ(spot["d_nm"].toDouble(), d);
    } else {
      EXPECT_TRUE(spot["d_nm"].isNull());
    }
  }
  // If indices held a spot that is missing from indices_all, or held them in another order, the
  // walk would get stuck on it and end short of the size.
  EXPECT_EQ(allowed_row, expected.result.indices.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern_Cli_Round_Trip,
    ::testing::Values(Round_Trip_Case{"defaults", {}, [] { return Parameter_State{}; }},
                      Round_Trip_Case{
                          "triclinic_odd_values",
                          {"--system", "1",     "--a",         "0.31",   "--b",       "0.47",
                           "--c",      "0.52",  "--alpha",     "83.1",   "--beta",    "97.3",
                           "--gamma",  "101.7", "--zone",      "1,-1,2", "--voltage", "300",
                           "--camera", "0.8",   "--deviation", "7.5",    "--order",   "4"},
                          [] {
                            // The command line names no lattice, so the tool takes the first one
                            // of the system. Here that choice is written out as lattice code 1.
                            return accepted_state(1, 1,
                                                  {{Entry::a, "0.31"},
                                                   {Entry::b, "0.47"},
                                                   {Entry::c, "0.52"},
                                                   {Entry::alpha, "83.1"},
                                                   {Entry::beta, "97.3"},
                                                   {Entry::gamma, "101.7"},
                                                   {Entry::incident_h, "1"},
                                                   {Entry::incident_k, "-1"},
                                                   {Entry::incident_l, "2"},
                                                   {Entry::accvolt, "300"},
                                                   {Entry::cameraC, "0.8"},
                                                   {Entry::spotD, "7.5"},
                                                   {Entry::order, "4"}});
                          }},
                      Round_Trip_Case{"trigonal_hexagonal_setting_with_extinct_spots",
                                      {"--system", "trigonal", "--lattice", "H", "--a", "0.5",
                                       "--c", "1.4", "--zone", "1,0,0", "--order", "6"},
                                      [] {
                                        // Codes 5 and 8 are the trigonal system in its hexagonal
                                        // setting. The voltage, camera length and deviation are
                                        // not on the command line, so this table has to repeat the
                                        // tool's defaults of 100, 1 and 10; a changed default must
                                        // be changed here too.
                                        return accepted_state(5, 8,
                                                              {{Entry::a, "0.5"},
                                                               {Entry::c, "1.4"},
                                                               {Entry::incident_h, "1"},
                                                               {Entry::incident_k, "0"},
                                                               {Entry::incident_l, "0"},
                                                               {Entry::accvolt, "100"},
                                                               {Entry::cameraC, "1"},
                                                               {Entry::spotD, "10"},
                                                               {Entry::order, "6"}});
                                      }}),
    test::Row_Name());

// Gives the format as CSV and the lattice as f, so that the other letter case of both values is
// covered as well.
TEST(Pattern_Cli, CsvHasTheHeaderAndOneRowPerSpot) {
  const Cli_Run run = run_pattern(
      {"--format", "CSV", "--system", "cubic", "--lattice", "f", "--a", "0.4", "--zone", "0,0,1"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 1u + 121u);
  EXPECT_EQ(lines.front(), "h,k,l,x_mm,y_mm,weight,allowed,d_nm");
  int extinct = 0;
  int origin = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Seven commas separate the eight columns. The count holds for the direct beam too, whose last
    // field is empty but keeps its comma.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;
    // Only the allowed column can hold the word false, so finding it between two commas marks an
    // extinct spot.
    extinct += line.find(",false,") != std::string::npos ? 1 : 0;
    if (line.starts_with("0,0,0,")) {
      ++origin;
      // The direct beam has weight 1, is allowed and has no finite spacing. The line therefore
      // ends in a comma where the JSON has null.
      EXPECT_TRUE(line.ends_with(",1.0,true,")) << line;
    }
  }
  // Of the 121 spots, the 25 with even h and k are allowed, which leaves 96 extinct ones.
  EXPECT_EQ(extinct, 121 - 25);
  EXPECT_EQ(origin, 1);
  // Rows are sorted by h, then k, then l, so the first row after the header has the smallest
  // indices of order 5.
  EXPECT_EQ(lines[1].substr(0, 7), "-5,-5,0");
}

// Accepted command lines and a property of their JSON.
struct Accepted_Case {
  const char* name;
  std::vector<std::string> arguments;
  // The name as the tool reports it, which can differ from the word typed: tetragonal is reported
  // as Square.
  const char* system;
  const char* lattice;
  // A further check on the JSON. Rows that need none pass nullptr, which makes an empty function
  // that the test skips; calling it would throw.
  std::function<void(const QJsonObject&)> check;
};

class Pattern_Cli_Accepted : public ::testing::TestWithParam<Accepted_Case> {};

TEST_P(Pattern_Cli_Accepted, RunsWithTheNamedCodes) {
  const QJsonObject json = run_json(GetParam().arguments);
  EXPECT_EQ(json["system"].toString(), GetParam().system);
  EXPECT_EQ(json["lattice"].toString(), GetParam().lattice);
  if (GetParam().check) {
    GetParam().check(json);
  }
}

void has_order(const QJsonObject& json, int order) {
  EXPECT_EQ(json["order"].toInt(), order);
}

// The rows cover the ways to name a system or lattice: by word, letter or code, in any letter
// case. A system without a lattice gets its first one, so trigonal alone means rhombohedral axes
// and is reported as Primitive. The zone -1,2,0 starts with a dash and must still be read as a
// value, not as an option.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern_Cli_Accepted,
    ::testing::Values(
        Accepted_Case{"cubic_upper_case_letter_lower_case",
                      {"--system", "CUBIC", "--lattice", "f"},
                      "Cubic",
                      "Face Centered",
                      nullptr},
        Accepted_Case{"cubic_by_codes",
                      {"--system", "7", "--lattice", "2"},
                      "Cubic",
                      "Body Centered",
                      nullptr},
        Accepted_Case{"tetragonal_is_square",
                      {"--system", "Tetragonal", "--lattice", "i"},
                      "Square",
                      "Body Centered",
                      nullptr},
        Accepted_Case{"system_alone_takes_its_first_lattice",
                      {"--system", "monoclinic"},
                      "Monoclinic",
                      "Primitive",
                      nullptr},
        Accepted_Case{"trigonal_alone_is_rhombohedral",
                      {"--system", "trigonal"},
                      "Trigonal",
                      "Primitive",
                      nullptr},
        Accepted_Case{"trigonal_r",
                      {"--system", "5", "--lattice", "R", "--alpha", "75"},
                      "Trigonal",
                      "Primitive",
                      nullptr},
        Accepted_Case{"trigonal_hexagonal_setting_by_name",
                      {"--system", "trigonal", "--lattice", "Hexagonal Setting"},
                      "Trigonal",
                      "Hexagonal-Setting",
                      nullptr},
        Accepted_Case{"trigonal_h_lower_case",
                      {"--system", "trigonal", "--lattice", "h"},
                      "Trigonal",
                      "Hexagonal-Setting",
                      nullptr},
        Accepted_Case{"orthorhombic_full_name_any_case",
                      {"--system", "orthorhombic", "--lattice", "b-FACE centered"},
                      "Orthorhombic",
                      "B-Face Centered",
                      nullptr},
        Accepted_Case{
            "lattice_alone_keeps_triclinic", {"--lattice", "P"}, "Triclinic", "Primitive", nullptr},
        Accepted_Case{
            "negative_zone_indices",
            {"--zone", "-1,2,0"},
            "Triclinic",
            "Primitive",
            [](const QJsonObject& json) { EXPECT_GT(json["spots"].toArray().size(), 1); }},
        Accepted_Case{"spaces_in_zone", {"--zone", " 0, 0 ,1 "}, "Triclinic", "Primitive", nullptr},
        Accepted_Case{"order_10",
                      {"--order", "10"},
                      "Triclinic",
                      "Primitive",
                      [](const QJsonObject& json) { has_order(json, 10); }},
        Accepted_Case{"deviation_0_keeps_the_zero_layer_at_weight_1",
                      {"--deviation", "0"},
                      "Triclinic",
                      "Primitive",
                      [](const QJsonObject& json) {
                        // A deviation of 0 is the lower end of the permitted range, so it must be
                        // accepted and not treated as a missing value.
                        EXPECT_EQ(json["deviation_fraction"].toDouble(), 0.0);
                        for (const QJsonValue& spot : json["spots"].toArray()) {
                          // Spots of the zero layer satisfy h + k + l = 0 for the default zone, so
                          // their deviation is zero and their weight must be exactly 1 even when
                          // no deviation is tolerated.
                          EXPECT_EQ(spot.toObject()["weight"].toDouble(), 1.0);
                        }
                      }},
        Accepted_Case{"equals_sign_and_single_dash",
                      {"--system=cubic", "-a", "0.5", "--order=3"},
                      "Cubic",
                      "Primitive",
                      [](const QJsonObject& json) { has_order(json, 3); }},
        Accepted_Case{
            "only_output_options_keep_the_defaults",
            {"--labels", "OFF", "--grid", "off", "--extinct", "on"},
            "Triclinic",
            "Primitive",
            [](const QJsonObject& json) { EXPECT_EQ(json["spots"].toArray().size(), 91); }}),
    test::Row_Name());

// Refused command lines: status 2, nothing on standard output, one line on standard error that
// names the option, the value and the rule.
struct Refused_Case {
  const char* name;
  std::vector<std::string> arguments;
  // The parts are looked up one by one, so a row fixes the option, the value as typed and the key
  // words of the rule without fixing the whole sentence.
  std::vector<std::string> expected;  // parts of the message
};

class Pattern_Cli_Refused : public ::testing::TestWithParam<Refused_Case> {};

TEST_P(Pattern_Cli_Refused, ExitsWithStatus2AndNamesTheOption) {
  const Cli_Run run = run_pattern(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  // The refusal must come before anything is printed, so that a program reading the output does
  // not mistake a partial pattern for a result.
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("orlenta-pattern: ")) << run.err;
  // Exactly one line feed means a message of one line that is also properly ended.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  for (const std::string& part : GetParam().expected) {
    EXPECT_NE(run.err.find(part), std::string::npos) << "'" << part << "' not in: " << run.err;
  }
}

// Some rows sit just outside a limit, such as order 11 for 1 to 10, or dpi 1201 for 1 to 1200.
// Others pass as numbers but not as physics: with alpha and beta of 10 degrees, gamma must stay
// below 10 + 10 = 20, so 170 closes no cell. A fixed angle is refused even at its own value, as
// alpha 90 in cubic. The edge 1e-9 nm lies below 0.0037 / 1000 = 3.7e-6 nm, a thousandth of the
// default wavelength.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern_Cli_Refused,
    ::testing::Values(
        Refused_Case{"b_tied_in_cubic",
                     {"--system", "cubic", "--b", "2"},
                     {"--b '2'", "Cubic", "ties b to a"}},
        Refused_Case{"alpha_fixed_in_cubic_even_at_90",
                     {"--system", "cubic", "--alpha", "90"},
                     {"--alpha '90'", "fixes alpha at 90 degrees"}},
        Refused_Case{"gamma_fixed_in_hexagonal",
                     {"--system", "hexagonal", "--gamma", "120"},
                     {"--gamma '120'", "Hexagonal", "fixes gamma at 120 degrees"}},
        Refused_Case{"gamma_tied_in_trigonal_r",
                     {"--system", "trigonal", "--lattice", "R", "--gamma", "60"},
                     {"--gamma '60'", "ties gamma to alpha"}},
        Refused_Case{"alpha_fixed_in_trigonal_h",
                     {"--system", "trigonal", "--lattice", "H", "--alpha", "80"},
                     {"--alpha '80'", "Hexagonal-Setting", "fixes alpha at 90"}},
        Refused_Case{"beta_fixed_in_orthorhombic",
                     {"--system", "3", "--beta", "80"},
                     {"--beta '80'", "fixes beta"}},
        Refused_Case{"a_zero", {"--a", "0"}, {"--a '0'", "greater than 0"}},
        Refused_Case{"c_negative_in_hexagonal",
                     {"--system", "hexagonal", "--c", "-1"},
                     {"--c '-1'", "greater than 0"}},
        Refused_Case{"a_beyond_double", {"--a", "1e999"}, {"--a '1e999'", "range"}},
        Refused_Case{"alpha_180_triclinic",
                     {"--system", "triclinic", "--alpha", "180"},
                     {"--alpha '180'", "between 0 and 180"}},
        Refused_Case{"rhombohedral_alpha_90",
                     {"--system", "trigonal", "--alpha", "90"},
                     {"--alpha '90'", "differ from 90"}},
        Refused_Case{"angles_without_a_cell",
                     {"--alpha", "10", "--beta", "10", "--gamma", "170"},
                     {"--alpha '10'", "admit no cell"}},
        Refused_Case{"b_not_a_number", {"--b", "0,5"}, {"--b '0,5'", "not a number"}},
        Refused_Case{"order_11", {"--order", "11"}, {"--order '11'", "between 1 and 10"}},
        Refused_Case{"order_0", {"--order", "0"}, {"--order '0'", "between 1 and 10"}},
        Refused_Case{"order_not_whole", {"--order", "2.5"}, {"--order '2.5'", "whole number"}},
        Refused_Case{"zone_000", {"--zone", "0,0,0"}, {"--zone '0,0,0'", "[0 0 0]"}},
        Refused_Case{"zone_two_indices", {"--zone", "1,2"}, {"--zone '1,2'", "three"}},
        Refused_Case{"zone_four_indices", {"--zone", "1,2,3,4"}, {"--zone '1,2,3,4'", "three"}},
        Refused_Case{"zone_empty_index", {"--zone", "1,,1"}, {"--zone '1,,1'", "whole number"}},
        Refused_Case{"zone_not_whole", {"--zone", "1,0.5,0"}, {"--zone '1,0.5,0'", "whole number"}},
        Refused_Case{"voltage_abc", {"--voltage", "abc"}, {"--voltage 'abc'", "not a number"}},
        Refused_Case{"voltage_zero", {"--voltage", "0"}, {"--voltage '0'", "greater than 0"}},
        Refused_Case{"camera_negative", {"--camera", "-1"}, {"--camera '-1'", "greater than 0"}},
        Refused_Case{"deviation_above_100",
                     {"--deviation", "100.5"},
                     {"--deviation '100.5'", "between 0 and 100"}},
        Refused_Case{"lattice_f_in_hexagonal",
                     {"--system", "hexagonal", "--lattice", "F"},
                     {"--lattice 'F'", "Hexagonal", "P (Primitive)"}},
        Refused_Case{"lattice_r_in_cubic",
                     {"--system", "cubic", "--lattice", "R"},
                     {"--lattice 'R'", "P (Primitive), F (Face Centered), I (Body Centered)"}},
        Refused_Case{"lattice_h_in_hexagonal",
                     {"--system", "hexagonal", "--lattice", "H"},
                     {"--lattice 'H'", "not offered"}},
        Refused_Case{
            "lattice_alone_not_in_triclinic", {"--lattice", "C"}, {"--lattice 'C'", "Triclinic"}},
        Refused_Case{"lattice_code_7",
                     {"--system", "cubic", "--lattice", "7"},
                     {"--lattice '7'", "not a lattice"}},
        Refused_Case{"system_nonsense",
                     {"--system", "nonsense"},
                     {"--system 'nonsense'", "not a lattice system"}},
        Refused_Case{"system_code_8", {"--system", "8"}, {"--system '8'"}},
        Refused_Case{"four_index_on_cubic",
                     {"--system", "cubic", "--four-index", "on"},
                     {"--four-index 'on'", "hexagonal axes"}},
        Refused_Case{"four_index_on_rhombohedral_axes",
                     {"--system", "trigonal", "--lattice", "R", "--four-index", "on"},
                     {"--four-index 'on'", "hexagonal setting"}},
        Refused_Case{"four_index_maybe",
                     {"--system", "hexagonal", "--four-index", "maybe"},
                     {"--four-index 'maybe'", "on or off"}},
        Refused_Case{"tilt_one_angle", {"--tilt", "1"}, {"--tilt '1'", "two angles TX,TY"}},
        Refused_Case{"tilt_beyond_range", {"--tilt", "0,46"}, {"--tilt '0,46'", "within 45"}},
        Refused_Case{"tilt_not_a_number", {"--tilt", "a,1"}, {"--tilt 'a,1'", "degrees"}},
        Refused_Case{"kikuchi_maybe", {"--kikuchi", "maybe"}, {"--kikuchi 'maybe'", "on or off"}},
        Refused_Case{"zone_uvtw_with_zone",
                     {"--system", "hexagonal", "--zone", "0,0,1", "--zone-uvtw", "0,0,0,1"},
                     {"--zone-uvtw '0,0,0,1'", "either --zone or --zone-uvtw"}},
        Refused_Case{"zone_uvtw_t_not_minus_u_plus_v",
                     {"--system", "hexagonal", "--zone-uvtw", "1,1,1,0"},
                     {"--zone-uvtw '1,1,1,0'", "t must be -(u + v) = -2, not 1"}},
        Refused_Case{"zone_uvtw_three_numbers",
                     {"--system", "hexagonal", "--zone-uvtw", "1,0,-1"},
                     {"--zone-uvtw '1,0,-1'", "four whole numbers"}},
        Refused_Case{"zone_uvtw_on_cubic",
                     {"--system", "cubic", "--zone-uvtw", "1,0,-1,0"},
                     {"--zone-uvtw '1,0,-1,0'", "hexagonal axes"}},
        Refused_Case{"unknown_option", {"--colour", "red"}, {"'colour'"}},
        Refused_Case{"missing_value", {"--a"}, {"'--a'"}},
        Refused_Case{"option_twice", {"--a", "1", "--a", "2"}, {"--a", "more than once"}},
        Refused_Case{"positional_argument", {"cubic"}, {"'cubic'"}},
        Refused_Case{"format_xml", {"--format", "xml"}, {"--format 'xml'", "json or csv"}},
        Refused_Case{"dpi_zero", {"--dpi", "0"}, {"--dpi '0'", "1 to 1200"}},
        Refused_Case{"dpi_too_high", {"--dpi", "1201"}, {"--dpi '1201'", "1 to 1200"}},
        Refused_Case{"dpi_not_whole", {"--dpi", "150.5"}, {"--dpi '150.5'", "1 to 1200"}},
        Refused_Case{"labels_maybe", {"--labels", "maybe"}, {"--labels 'maybe'", "on or off"}},
        Refused_Case{"output_empty", {"--output", ""}, {"--output ''", "file name"}},
        Refused_Case{"voltage_whose_wavelength_dwarfs_the_cell",
                     {"--voltage", "1e-308"},
                     {"--voltage '1e-308'", "wavelength at this voltage", "longest cell edge"}},
        Refused_Case{"edge_below_a_thousandth_of_the_wavelength",
                     {"--c", "1e-9"},
                     {"--c '1e-9'", "cell edge is shorter"}},
        Refused_Case{"camera_whose_spots_overflow",
                     {"--camera", "1e307"},
                     {"--camera '1e307'", "not finite"}}),
    test::Row_Name());

// Four indices on hexagonal axes

constexpr const char* hexagonal_cell[] = {"--system", "hexagonal", "--a", "0.3", "--c", "0.5"};

// Puts further options after the common hexagonal cell. The added options must not repeat
// --system, --a or --c, because the tool refuses an option that is given twice.
std::vector<std::string> hexagonal_with(const std::vector<std::string>& more) {
  std::vector<std::string> arguments(std::begin(hexagonal_cell), std::end(hexagonal_cell));
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Runs both settings that have hexagonal axes, the hexagonal system and trigonal with lattice H,
// since the fourth index is defined only there.
TEST(Pattern_Cli, FourIndexAddsHkilWithIMinusHPlusKAndLabelsInFourIndices) {
  for (const auto& lattice : {std::vector<std::string>{"--system", "hexagonal"},
                              std::vector<std::string>{"--system", "trigonal", "--lattice", "H"}}) {
    std::vector<std::string> arguments = lattice;
    for (const char* more : {"--a", "0.3", "--c", "0.5", "--zone", "0,0,1", "--four-index", "on"}) {
      arguments.emplace_back(more);
    }
    const QJsonArray spots = run_json(arguments)["spots"].toArray();
    // Without this check an empty list would let the loop below pass without looking at a single
    // spot.
    ASSERT_FALSE(spots.isEmpty());
    for (const QJsonValue& value : spots) {
      const QJsonObject spot = value.toObject();
      const int h = index_of(spot, "h");
      const int k = index_of(spot, "k");
      const int l = index_of(spot, "l");
      const QJsonArray hkil = spot["hkil"].toArray();
      ASSERT_EQ(hkil.size(), 4);
      EXPECT_EQ(hkil[0].toInt(), h);
      EXPECT_EQ(hkil[1].toInt(), k);
      // The third index is redundant and follows from the first two: for h = 2 and k = 1 it is -3,
      // so that h + k + i = 0.
      EXPECT_EQ(hkil[2].toInt(), -(h + k));
      EXPECT_EQ(hkil[3].toInt(), l);
      // The label must come from the four-index form as well, or the picture and the hkil field
      // would disagree.
      EXPECT_EQ(spot["label"].toString().toStdString(), hkil_label(h, k, l));
    }
  }
  // (1 -2 0): i = 1, the negative k overbarred.
  EXPECT_EQ(hkil_label(1, -2, 0), "$(1\\ \\overline{2}\\ 1\\ 0)$");
}

// The value off must act like leaving the option out: the field is absent altogether, neither null
// nor empty, and the label stays in three indices.
TEST(Pattern_Cli, FourIndexOffKeepsThreeIndicesAndNoHkil) {
  const QJsonArray spots = run_json(hexagonal_with({"--four-index", "off"}))["spots"].toArray();
  ASSERT_FALSE(spots.isEmpty());
  const QJsonObject spot = spots.first().toObject();
  EXPECT_FALSE(spot.contains("hkil"));
  EXPECT_EQ(spot["label"].toString().toStdString(),
            hkl_label(index_of(spot, "h"), index_of(spot, "k"), index_of(spot, "l")));
}

struct Four_Index_Zone_Case {
  const char* name;
  // Four-index direction as typed, with t = -(u + v). The row 2,2,-4,3 gives [2 + 4, 2 + 4, 3] =
  // [6 6 3], which reduces to [2 2 1].
  const char* uvtw;
  const char* zone;  // [u - t, v - t, w] in lowest terms
};

class Pattern_Cli_Zone_Uvtw : public ::testing::TestWithParam<Four_Index_Zone_Case> {};

// Runs the tool twice on the same cell, once with the four-index zone and once with its
// three-index equal, so the conversion is tested through its effect on the pattern.
TEST_P(Pattern_Cli_Zone_Uvtw, GivesThePatternOfTheThreeIndexZone) {
  const QJsonObject four = run_json(hexagonal_with({"--zone-uvtw", GetParam().uvtw}));
  const QJsonObject three = run_json(hexagonal_with({"--zone", GetParam().zone}));
  // Compares the complete arrays, including order, positions and weights, without tolerance. That
  // works because both zones reduce to the same three whole numbers before the pattern is
  // computed.
  EXPECT_EQ(four["spots"], three["spots"]);
}

INSTANTIATE_TEST_SUITE_P(Zones, Pattern_Cli_Zone_Uvtw,
                         ::testing::Values(Four_Index_Zone_Case{"a1", "2,-1,-1,0", "1,0,0"},
                                           Four_Index_Zone_Case{"c", "0,0,0,1", "0,0,1"},
                                           Four_Index_Zone_Case{"prism", "1,0,-1,0", "2,1,0"},
                                           Four_Index_Zone_Case{"reduced", "2,2,-4,3", "2,2,1"}),
                         test::Row_Name());

// Help is a requested result, so it goes to standard output with status 0 and leaves standard
// error empty, unlike the message for a wrong option.
TEST(Pattern_Cli, HelpGoesToStandardOutput) {
  const Cli_Run run = run_pattern({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("Usage: orlenta-pattern")) << run.out;
  // Generated from the options: each with its value and help.
  EXPECT_NE(run.out.find("--extinct <on|off>"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--voltage <KV>"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Exit status: 0 on success"), std::string::npos) << run.out;
}

TEST(Pattern_Cli, VersionIsTheProjectVersion) {
  const Cli_Run run = run_pattern({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Compares the whole output, so the version must stand on one line with nothing after it. The
  // expected number comes from a macro that the build has to define.
  EXPECT_EQ(run.out, "orlenta-pattern " + std::string(ORLENTA_TEST_PROJECT_VERSION) + "\n");
}

TEST(Pattern_Cli, HugeVoltageGivesTheTrueWavelength) {
  // The relativistic term dominates: lambda = 1.22643 / (V sqrt(0.978475)).
  const double wavelength = run_json({"--voltage", "1.4e154"})["wavelength_nm"].toDouble();
  // The square of 1.4e154 is 1.96e308, beyond the largest double of about 1.8e308. Squaring the
  // voltage directly would give infinity and a wavelength of 0, which this line catches.
  EXPECT_GT(wavelength, 0.0);
  // The voltage V is in kilovolts here. In volts the relativistic term is 0.978475e-6 * (1000
  // V)^2, and the two powers of ten cancel to leave 0.978475 V^2. The expected wavelength is about
  // 8.86e-155 nm.
  EXPECT_TRUE(near(wavelength, 1.22643 / (1.4e154 * std::sqrt(0.978475)), 1e-12)) << wavelength;
}

// d of (2 0 0) in an orthorhombic cell is a / 2, however far a lies from atomic sizes.
TEST(Pattern_Cli, PlaneSpacingsOfExtremeCellsAreFinite) {
  for (const double a : {1e-160, 1e300}) {
    const std::string text = std::to_string(a);
    const QJsonObject json =
        run_json({"--system", "orthorhombic", "--a", QString::number(a).toStdString(), "--b", "1",
                  "--c", "1", "--zone", "0,0,1", "--order", "2"});
    bool found = false;
    for (const QJsonValue& value : json["spots"].toArray()) {
      const QJsonObject spot = value.toObject();
      if (index_of(spot, "h") == 2 && index_of(spot, "k") == 0 && index_of(spot, "l") == 0) {
        found = true;
        ASSERT_TRUE(spot["d_nm"].isDouble()) << a;
        EXPECT_TRUE(near(spot["d_nm"].toDouble(), a / 2, 1e-12)) << spot["d_nm"].toDouble();
      }
    }
    // Shows that (2 0 0) was in the output at all, since the checks above run only when the loop
    // meets it.
    EXPECT_TRUE(found) << a;
  }
}

// A stream buffer that takes `room` characters and refuses the rest, as a full disk does.
class Full_Buffer : public std::streambuf {
 public:
  // The room is the number of characters accepted before writing fails. No put area is set up, so
  // the stream hands each character to overflow() and the count is exact.
  explicit Full_Buffer(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type ch) override {
    if (room_ == 0) {
      // Returning eof is how a stream buffer reports failure. The stream then sets its bad bit,
      // which is what the tool has to notice.
      return traits_type::eof();
    }
    --room_;
    // not_eof() makes sure that the value returned for an accepted character cannot be mistaken
    // for the failure value.
    return traits_type::not_eof(ch);
  }

 private:
  std::size_t room_;
};

// Covers the three kinds of output: JSON, CSV and help. The room of 100 characters must stay
// smaller than the shortest of them, or the write would succeed and the test would fail.
TEST(Pattern_Cli, OutputThatCannotBeWrittenInFullIsAnError) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--format", "csv"},
        std::vector<std::string>{"--help"}}) {
    Full_Buffer buffer(100);
    std::ostream out(&buffer);
    std::ostringstream err;
    // Calls run_pattern_cli directly because the test needs its own output stream, one that starts
    // to fail partway.
    EXPECT_EQ(run_pattern_cli(arguments, out, err), 2);
    EXPECT_TRUE(err.str().starts_with("orlenta-pattern: the output could not be written"))
        << err.str();
  }
}

// Runs of the built tool in a process of its own, with `environment` changed (an empty value
// removes the variable) and standard output to `output_file` when one is given.
struct Tool_Run {
  // The starting values describe a failed run, so a result that was not filled in cannot pass for
  // a success. The status means something only when exit is NormalExit.
  int status = -1;
  QProcess::ExitStatus exit = QProcess::CrashExit;
  QString out;
  QString err;
};

// Starts from the environment of the test itself and applies the changes on top, so the program
// still finds its libraries and plugins. A failed or overlong run is recorded as a test failure,
// and the result is returned all the same.
Tool_Run run_tool(const QStringList& arguments, const std::map<QString, QString>& environment = {},
                  const QString& output_file = {}, const QString& shell_prefix = {},
                  const QString& tool = QStringLiteral(ORLENTA_PATTERN_TOOL)) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) {
    if (value.isEmpty()) {
      env.remove(name);
    } else {
      env.insert(name, value);
    }
  }
  process.setProcessEnvironment(env);
  // Once standard output goes to a file, QProcess has nothing to read from it and the out field
  // stays empty.
  if (!output_file.isEmpty()) {
    process.setStandardOutputFile(output_file);
  }
  if (shell_prefix.isEmpty()) {
    process.start(tool, arguments);
  } else {
    // The prefix must end in a semicolon, as in "ulimit -f 8;". After -c bash takes the next
    // argument as $0, here the tool, and the others as $@, so quoting keeps arguments with spaces
    // whole. With exec the tool replaces the shell: it inherits the limit, and its exit status or
    // signal is the one seen here.
    QString command = shell_prefix + QStringLiteral(" exec \"$0\" \"$@\"");
    process.start(QStringLiteral("/bin/bash"), QStringList{"-c", command, tool} + arguments);
  }
  // Waits for at most 60000 ms, so a program that hangs fails the test instead of blocking the
  // whole suite.
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), process.exitStatus(),
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// On Linux each write to /dev/full fails as on a full disk. Output is buffered, so the failure may
// show only when the buffer is flushed, and the tool has to check after that point.
TEST(Pattern_Cli_Process, FullDeviceAsStandardOutputIsAnError) {
  const Tool_Run run = run_tool({}, {}, QStringLiteral("/dev/full"));
  EXPECT_EQ(run.exit, QProcess::NormalExit);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.startsWith("orlenta-pattern: the output could not be written"))
      << run.err.toStdString();
}

TEST(Pattern_Cli_Process, OutputRunKeepsStandardErrorEmpty) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // QT_QPA_PLATFORM is removed as well in the run below, so that a platform chosen for the test
  // run does not reach the tool and hide a problem with its own choice.
  const QString path = dir.filePath("pattern.png");
  // Without a runtime folder of the session, as under a bare shell or a service.
  const Tool_Run run = run_tool({"--output", path, "--dpi", "50"},
                                {{"XDG_RUNTIME_DIR", ""}, {"QT_QPA_PLATFORM", ""}});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_EQ(run.err, "");
  // A QImage is null when the file is missing or cannot be decoded, so this one check covers both.
  EXPECT_FALSE(QImage(path).isNull());
}

// A Qt platform that cannot start ends the run with the tool's own one-line message.
TEST(Pattern_Cli_Process, PlatformThatCannotStartIsAnError) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("pattern.png");
  std::vector<std::map<QString, QString>> environments{{{"QT_QPA_PLATFORM", "no-such-platform"}}};
  // The xcb case is added only where that plugin is installed. With DISPLAY removed it is found
  // but has no server to connect to, a different failure from a platform name that does not exist.
  if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqxcb.so")) {
    environments.push_back({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  }
  for (const auto& environment : environments) {
    const Tool_Run run = run_tool({"--output", path}, environment);
    // Qt itself aborts the process when no platform can be started, which would appear as
    // CrashExit. A normal exit shows that the tool found the problem before Qt did.
    EXPECT_EQ(run.exit, QProcess::NormalExit);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.startsWith("orlenta-pattern: --output: the Qt platform '"))
        << run.err.toStdString();
    // Qt prints several lines of its own in this situation; a count of one shows that none of them
    // reached the user.
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(QFileInfo::exists(path));
  }
}

// Past a file-size limit the write fails instead of ending the process with SIGXFSZ: the tool
// fails and the earlier image stays as it was.
TEST(Pattern_Cli_Process, ImagePastAFileSizeLimitFailsAndKeepsTheEarlierFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The formats are tried one after another because each may be written in its own way, and each
  // has to leave the earlier file alone.
  for (const char* name : {"pattern.tif", "pattern.svg", "pattern.pdf", "pattern.png"}) {
    const QString path = dir.filePath(name);
    {
      // The enclosing block closes the file before the tool starts, so the 15 bytes are on disk
      // and not still in the buffer of this process.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("earlier content");
    }
    // bash counts the limit in blocks of 1024 bytes.
    const Tool_Run run = run_tool({"--output", path}, {}, {}, QStringLiteral("ulimit -f 8;"));
    // The limit of 8 blocks is 8 * 1024 = 8192 bytes. The test relies on each of the four images
    // being larger than that at the default resolution.
    EXPECT_EQ(run.status, 2) << name << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("orlenta-pattern: Cannot save")) << run.err.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old content can only survive if the new image is completed elsewhere first; opening the
    // target for writing would already have emptied it.
    EXPECT_EQ(file.readAll(), QByteArray("earlier content")) << name;
  }
}

// Standard output into a file past the file-size limit: reported, not ended by SIGXFSZ.
TEST(Pattern_Cli_Process, StandardOutputPastAFileSizeLimitIsAnError) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Both command line tools are run, the second with the arguments it needs to produce output.
  // With a limit of 0 blocks even the first byte is refused.
  const std::vector<std::pair<QString, QStringList>> runs{
      {QStringLiteral(ORLENTA_PATTERN_TOOL), {}},
      {QStringLiteral(ORLENTA_INDEX_TOOL), {"--r", "5,5", "--angle", "60"}}};
  for (const auto& [tool, arguments] : runs) {
    const Tool_Run run =
        run_tool(arguments, {}, dir.filePath("out.json"), QStringLiteral("ulimit -f 0;"), tool);
    EXPECT_EQ(run.exit, QProcess::NormalExit) << tool.toStdString();
    EXPECT_EQ(run.status, 2) << tool.toStdString();
    // Looks for the text after the colon only, because the two tools put different names in front
    // of it.
    EXPECT_TRUE(run.err.contains(": the output could not be written")) << run.err.toStdString();
  }
}

TEST(Pattern_Cli, FifoTargetIsRefusedAndKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string fifo = dir.filePath("pipe.png").toStdString();
  // Creates a named pipe that nobody reads. Opening it for writing in the usual way would wait for
  // a reader, so a tool that tried would hang this test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Cli_Run run = run_pattern({"--output", fifo});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("FIFO"), std::string::npos) << run.err;
  // symlink_status looks at the entry without opening it or following a link. It shows that the
  // pipe was neither deleted nor replaced by a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
}

// The tool's image carries the same notes as a figure saved by the window's path.
TEST(Pattern_Cli, ImageCarriesTheNotesOfThePass) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("pattern.png");
  const Cli_Run run =
      run_pattern({"--system", "cubic", "--lattice", "F", "--a", "0.4", "--zone", "0,0,1",
                   "--voltage", "200", "--dpi", "40", "--output", path.toStdString()});
  ASSERT_EQ(run.status, 0) << run.err;
  // text() reads the key and value pairs stored in the PNG; the image itself need not be decoded.
  QImageReader reader(path);
  EXPECT_EQ(reader.text("Software"), "Orlenta " ORLENTA_TEST_PROJECT_VERSION);
  EXPECT_EQ(reader.text("System"), "Cubic");
  EXPECT_EQ(reader.text("Lattice"), "Face Centered");
  EXPECT_EQ(reader.text("Zone"), "[0 0 1]");
  EXPECT_EQ(reader.text("Voltage"), "200.0 kV");  // as the window's header writes it
  // Neither deviation nor order is on the command line, so these two notes also show that defaults
  // are recorded and not just the options given.
  EXPECT_EQ(reader.text("Deviation"), "10 %");
  EXPECT_EQ(reader.text("Order"), "5");
}

// Converts dots per metre to dots per inch, as one inch is 0.0254 m. PNG stores whole dots per
// metre: 400 dpi becomes 15748, which reads back as 399.9992, so callers compare with a tolerance.
double recorded_dpi(const QImage& image) {
  return image.dotsPerMeterX() * 0.0254;
}

TEST(Pattern_Cli, OutputWritesAPngAt400DpiAndStillPrintsTheJson) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("pattern.png");
  const Cli_Run run = run_pattern({"--system", "cubic", "--lattice", "F", "--a", "0.4", "--zone",
                                   "0,0,1", "--output", path.toStdString()});
  ASSERT_EQ(run.status, 0) << run.err;
  // Saving an image must not replace the normal output: the same 121 spots are still printed.
  EXPECT_EQ(parse_json(run.out)["spots"].toArray().size(), 121);

  QImageReader reader(path);
  EXPECT_EQ(reader.format(), "png");
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull());
  EXPECT_NEAR(recorded_dpi(image), 400.0, 0.5);
  // At 400 dpi, 2400 pixels are 6 inches, the largest size allowed in either direction. The lower
  // bound of 1200 pixels, or 3 inches, rules out a picture that is nearly empty or was made at a
  // lower resolution.
  EXPECT_LE(image.width(), 2400);
  EXPECT_LE(image.height(), 2400);
  EXPECT_GT(image.width(), 1200);
}

TEST(Pattern_Cli, DpiSetsTheImageResolution) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("small.png");
  const Cli_Run run =
      run_pattern({"--output", path.toStdString(), "--dpi", "50", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The data format and the image are independent options, so CSV output must work together with
  // --output.
  EXPECT_TRUE(run.out.starts_with("h,k,l,"));
  const QImage image(path);
  ASSERT_FALSE(image.isNull());
  EXPECT_NEAR(recorded_dpi(image), 50.0, 0.5);
  // The same limit of 6 inches gives 300 pixels at 50 dpi. Together with the recorded resolution
  // it shows that the pixels were really scaled and not just labelled differently.
  EXPECT_LE(image.width(), 300);
}

// The switches reach the figure: the tool's image equals the one saved from a figure built with
// the same switch off, and differs from the picture with every switch on.
struct Switch_Case {
  const char* name;
  const char* option;
  // Pointer to the member of Parameter_State that the option controls, so that one test body can
  // clear a different field for each row.
  Whole Parameter_State::*field;
};

class Pattern_Cli_Switch : public ::testing::TestWithParam<Switch_Case> {};

TEST_P(Pattern_Cli_Switch, OffGivesTheFigureWithoutIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A face-centred cell is needed for the --extinct row: with a primitive lattice there would be
  // no extinct spots and both pictures would be equal. The low resolution keeps the images small.
  const std::vector<std::string> pattern{"--system", "cubic",  "--lattice", "F",     "--a",
                                         "0.4",      "--zone", "0,0,1",     "--dpi", "40"};
  // Runs the tool with the common options plus the extra ones and loads the saved file. On failure
  // it returns a null image, which the checks at the end of the test catch.
  const auto tool_image = [&](const std::vector<std::string>& extra, const char* file) {
    std::vector<std::string> arguments = pattern;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {"--output", dir.filePath(file).toStdString()});
    const Cli_Run run = run_pattern(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return QImage(dir.filePath(file));
  };
  const QImage all_on = tool_image({}, "on.png");
  const QImage switched_off = tool_image({GetParam().option, "off"}, "off.png");

  // Must describe the same pattern as the options above. Codes 7 and 6 are cubic and face-centred,
  // and the voltage, camera length, deviation and order repeat the tool's defaults, because the
  // command line leaves them out.
  Parameter_State state = accepted_state(7, 6,
                                         {{Entry::a, "0.4"},
                                          {Entry::incident_h, "0"},
                                          {Entry::incident_k, "0"},
                                          {Entry::incident_l, "1"},
                                          {Entry::accvolt, "100"},
                                          {Entry::cameraC, "1"},
                                          {Entry::spotD, "10"},
                                          {Entry::order, "5"}});
  // Set after the acceptance, since the switches are not among the entries that accepted_state
  // passes in. The value 0 means off.
  state.*GetParam().field = 0;
  set_names(state);
  const Pattern_Computation computation = compute_pattern(state);
  const QString expected_path = dir.filePath("expected.png");
  // Saved at 40 dpi like the tool's image; another resolution would change the size and make the
  // comparison below fail. Loading this one from a PNG as well puts both images through the same
  // encoding.
  ASSERT_TRUE(save_figure(build_pattern_figure(computation.result, state), expected_path, 40).ok);

  // Two null images compare as equal, so without this check two failed loads would look like a
  // match.
  ASSERT_FALSE(switched_off.isNull());
  EXPECT_EQ(switched_off, QImage(expected_path));
  // Guards against a switch that does nothing: the comparison above would also hold if both sides
  // ignored it.
  EXPECT_NE(switched_off, all_on);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern_Cli_Switch,
    ::testing::Values(Switch_Case{"labels", "--labels", &Parameter_State::midx},
                      Switch_Case{"grid", "--grid", &Parameter_State::gl},
                      Switch_Case{"extinct", "--extinct", &Parameter_State::extinct}),
    test::Row_Name());

TEST(Pattern_Cli, OutputIntoAMissingFolderFailsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("no/such/folder/pattern.png").toStdString();
  const Cli_Run run = run_pattern({"--output", path});
  EXPECT_EQ(run.status, 2);
  // The pattern itself could be computed, yet nothing is printed, so the image has to be saved
  // before the JSON is written.
  EXPECT_EQ(run.out, "");
  const std::string prefix = "orlenta-pattern: Cannot save \"" + path + "\": ";
  EXPECT_TRUE(run.err.starts_with(prefix)) << run.err;
  // The prefix ends where the reason begins. One more character would be just the line feed, so
  // the message must be longer than that to contain a reason at all.
  EXPECT_GT(run.err.size(), prefix.size() + 1) << run.err;
  // The tool must not create the missing folders on its own to make the path work.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
}

}  // namespace
}  // namespace orlenta
