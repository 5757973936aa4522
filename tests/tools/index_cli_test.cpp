/*
 * Runs the orlenta-index command with argument lists and checks its exit status, output and errors
 * against values worked out here from cubic geometry. A query is built by appending spot options
 * to a shared face-centred cell, and its JSON comes back as an array of candidates, each with a
 * zone, spots, predicted radii, angles and a residual. The tests start with one fully checked
 * query, go on to equivalent inputs, output limits and refused options, and end by comparing a
 * bare lattice with a full crystal structure. The constants for the cell and voltage have to agree
 * with the shared argument list, because the expected radii are computed from them.
 */
#include "tools/index_cli.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "approx.h"
#include "cli_json.h"
#include "cli_run.h"
#include "physics/electron_wavelength.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;  // found by argument-dependent lookup for the rows here

using test::near;

using test::Cli_Run;
using test::ints;
using test::run_index;

// A "candidates" key that is absent reads as an empty array here, so tests that take the first
// candidate assert first that the list is not empty.
QJsonArray run_candidates(const std::vector<std::string>& arguments) {
  return test::json_output(run_index(arguments))["candidates"].toArray();
}

// Face-centred cubic a = 0.4 nm at 200 kV and 1 m: R = lambda L |g| with |g| = sqrt(h^2 + k^2 +
// l^2) / a and the relativistic wavelength 1.22643 / sqrt(V (1 + 0.978475e-6 V)) nm, V in volts.
constexpr double cube_edge = 0.4;  // nm
// Has to stay in step with fcc below, which passes the same value as --voltage 200 in kilovolts,
// just as cube_edge repeats its --a 0.4. With these numbers the wavelength is about 0.002508 nm.
constexpr double volts = 200e3;
const double wavelength = 1.22643 / std::sqrt(volts * (1 + 0.978475e-6 * volts));  // nm
// No query in these tests passes --camera, so this has to equal the length the tool uses by
// default. One unit of sqrt(h^2 + k^2 + l^2) is then 0.002508 * 1000 / 0.4 = 6.27 mm on the plate.
constexpr double camera_mm = 1000.0;

double cubic_radius(const std::vector<int>& g) {
  return wavelength * camera_mm * std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) / cube_edge;
}

// In a cubic cell the angle between two reflections is that between their index vectors, so the
// cell edge drops out; the formula does not hold for other systems. (1 -1 1) and (2 0 0) give
// acos(2 / (1.732 * 2)) = 54.74 degrees. Neither vector may be 0 0 0, as the division would be 0 /
// 0.
double cubic_angle(const std::vector<int>& g1, const std::vector<int>& g2) {
  const double dot = g1[0] * g2[0] + g1[1] * g2[1] + g1[2] * g2[2];
  const double n1 = std::sqrt(g1[0] * g1[0] + g1[1] * g1[1] + g1[2] * g1[2]);
  const double n2 = std::sqrt(g2[0] * g2[0] + g2[1] * g2[1] + g2[2] * g2[2]);
  return std::acos(dot / (n1 * n2)) * 180.0 / std::numbers::pi;
}

const std::vector<std::string> fcc = {"--system", "cubic", "--lattice", "F",
                                      "--a",      "0.4",   "--voltage", "200"};

// The base is taken by value, so the shared list stays unchanged and calls can be nested or
// repeated from the same start.
std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// {111} and {200} at 54.7 degrees: a <110> zone.
TEST(Index_Cli, FindsTheZoneOfTwoSpotsWithTheirIndicesAndPredictions) {
  // The measured values are slightly off the exact 10.86 mm, 12.54 mm and 54.74 degrees, so the
  // predictions checked further down can be told apart from an echo of the input.
  const QJsonArray candidates =
      run_candidates(with(fcc, {"--r", "10.87,12.55", "--angle", "54.7"}));
  ASSERT_FALSE(candidates.isEmpty());
  const QJsonObject best = candidates.first().toObject();
  const std::vector<int> zone = ints(best["zone"]);
  ASSERT_EQ(zone.size(), 3U);
  // Which member of the <110> family is reported is left open: [0 1 -1], [1 0 1] and the rest all
  // become 0, 1, 1 once signs are dropped and the numbers sorted.
  std::vector<int> sorted = {std::abs(zone[0]), std::abs(zone[1]), std::abs(zone[2])};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 1}));

  const QJsonArray spots = best["spots"].toArray();
  ASSERT_EQ(spots.size(), 2);
  const std::vector<int> g1 = ints(spots[0]);
  const std::vector<int> g2 = ints(spots[1]);
  EXPECT_EQ(g1[0] * g1[0] + g1[1] * g1[1] + g1[2] * g1[2], 3);  // {111} first, as given
  EXPECT_EQ(g2[0] * g2[0] + g2[1] * g2[1] + g2[2] * g2[2], 4);  // {200}
  for (const auto& g : {g1, g2}) {
    EXPECT_EQ(g[0] * zone[0] + g[1] * zone[1] + g[2] * zone[2], 0);  // in the zone
  }
  // The radii and angles in the answer belong to the indices found, not to the measurement, so
  // they are compared with the exact geometry of g1 and g2.
  const QJsonArray radii = best["r_mm"].toArray();
  ASSERT_EQ(radii.size(), 2);
  EXPECT_TRUE(near(radii[0].toDouble(), cubic_radius(g1), 1e-9));
  EXPECT_TRUE(near(radii[1].toDouble(), cubic_radius(g2), 1e-9));
  const QJsonArray angles = best["angles_deg"].toArray();
  ASSERT_EQ(angles.size(), 1);
  EXPECT_TRUE(near(angles[0].toDouble(), cubic_angle(g1, g2), 1e-9));
  // Relative R errors and the angle error over their tolerances, squared and summed.
  const double expected_residual = std::pow((cubic_radius(g1) - 10.87) / 10.87 / 0.03, 2) +
                                   std::pow((cubic_radius(g2) - 12.55) / 12.55 / 0.03, 2) +
                                   std::pow((cubic_angle(g1, g2) - 54.7) / 2.0, 2);
  // The query names no tolerances, so 0.03 and 2.0 above are the defaults of 3 percent and 2
  // degrees. The three terms are about 0.0010, 0.0007 and 0.0003, a residual near 0.002.
  EXPECT_TRUE(near(best["residual"].toDouble(), expected_residual, 1e-9));
}

TEST(Index_Cli, PositionsGiveTheSameCandidatesAsTheirRadiiAndAngle) {
  // (10.87, 0) and 12.55 mm at 54.7 degrees from it.
  const double angle = 54.7 * std::numbers::pi / 180.0;
  // The second spot lands near (7.25, 10.24) with the beam at the origin. to_string keeps six
  // decimals, so radius and angle come back slightly rounded; the loop below therefore compares
  // zones and indices, not residuals.
  const std::string x = std::to_string(12.55 * std::cos(angle));
  const std::string y = std::to_string(12.55 * std::sin(angle));
  const QJsonArray by_positions = run_candidates(with(fcc, {"--spots", "10.87,0;" + x + "," + y}));
  const QJsonArray by_radii = run_candidates(with(fcc, {"--r", "10.87,12.55", "--angle", "54.7"}));
  ASSERT_EQ(by_positions.size(), by_radii.size());
  for (qsizetype i = 0; i < by_radii.size(); ++i) {
    EXPECT_EQ(by_positions[i].toObject()["zone"], by_radii[i].toObject()["zone"]);
    EXPECT_EQ(by_positions[i].toObject()["spots"], by_radii[i].toObject()["spots"]);
  }
}

TEST(Index_Cli, ThreeSpotsGiveThreeRadiiAndTheirAngles) {
  // (1 -1 1), (2 0 0) and their sum (3 -1 1) of the [0 1 1] zone.
  const std::vector<int> g3 = {3, -1, 1};
  // The sum of squares is 11, so r3 is about 20.8 mm, and the angle to (1 -1 1) is acos(5 /
  // sqrt(33)), about 29.5 degrees. Angles are given as first to second spot, then first to third.
  const std::string r3 = std::to_string(cubic_radius(g3));
  const std::string a13 = std::to_string(cubic_angle({1, -1, 1}, g3));
  const QJsonArray candidates =
      run_candidates(with(fcc, {"--r", "10.86,12.54," + r3, "--angle", "54.74," + a13}));
  ASSERT_FALSE(candidates.isEmpty());
  const QJsonObject best = candidates.first().toObject();
  EXPECT_EQ(best["spots"].toArray().size(), 3);
  EXPECT_EQ(best["r_mm"].toArray().size(), 3);
  EXPECT_EQ(best["angles_deg"].toArray().size(), 2);
}

TEST(Index_Cli, TopLimitsTheCandidatesAndCsvHasOneRowEach) {
  // The wide tolerances of 20 percent and 10 degrees are there to let several candidates through;
  // with a single one, --top 1 would have nothing to cut.
  const std::vector<std::string> query = with(
      fcc,
      {"--r", "10.87,12.55", "--angle", "54.7", "--r-tolerance", "20", "--angle-tolerance", "10"});
  const QJsonArray all = run_candidates(query);
  ASSERT_GT(all.size(), 1);
  EXPECT_EQ(run_candidates(with(query, {"--top", "1"})).size(), 1);

  const Cli_Run csv = run_index(with(query, {"--format", "csv"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header, "rank,u,v,w,h1,k1,l1,h2,k2,l2,r1_mm,r2_mm,angle_1_2_deg,residual,score");
  // Ranks count from 1 in file order. The comma after the number belongs to the comparison, since
  // without it a row of rank 10 would also pass as rank 1.
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    ++rows;
    EXPECT_TRUE(line.starts_with(std::to_string(rows) + ",")) << line;
  }
  // Without --top the table stops at ten rows, so the count is the smaller of ten and the number
  // of JSON candidates.
  EXPECT_EQ(rows, std::min<int>(static_cast<int>(all.size()), 10));
}

// Within 3 percent of 10.87 mm only {111} fits, the next radius being 12.54 mm, and two different
// {111} spots stand at 70.5, 109.5 or 180 degrees.
TEST(Index_Cli, NoFittingZoneIsAnEmptyListNotAnError) {
  // No two reflections of this cell stand at 10 degrees with this ratio.
  EXPECT_TRUE(
      run_candidates(with(fcc, {"--r", "10.87,10.87", "--angle", "10", "--angle-tolerance", "0.1"}))
          .isEmpty());
}

// Every entry of message_parts has to occur somewhere in the error text; their order is not
// checked.
struct Refused_Case {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> message_parts;
};

class Index_Refused_Test : public ::testing::TestWithParam<Refused_Case> {};

// A refusal leaves standard output empty, so a caller reading it never gets a partial result, and
// the reason goes to standard error behind the program name.
TEST_P(Index_Refused_Test, ExitsWithTwoNamingOptionValueAndRule) {
  const Cli_Run run = run_index(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("orlenta-index: ")) << run.err;
  for (const std::string& part : GetParam().message_parts) {
    EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  }
}

// Several rows sit right on a limit that is itself excluded: an angle of 0, an angle tolerance of
// 180, an R tolerance of 0. The number of angles depends on the number of spots, one for two spots
// and two or three for three. The positions (1,0) and (2,0) are refused because they lie in one
// direction from the beam and span no plane.
INSTANTIATE_TEST_SUITE_P(
    Options, Index_Refused_Test,
    ::testing::Values(
        Refused_Case{"negative_r",
                     {"--r", "1,-2", "--angle", "30"},
                     {"--r '1,-2': a spot's R must be positive"}},
        Refused_Case{"one_r", {"--r", "1", "--angle", "30"}, {"--r '1'", "2 or 3 distances"}},
        Refused_Case{"four_r", {"--r", "1,2,3,4", "--angle", "30,40"}, {"--r '1,2,3,4'"}},
        Refused_Case{"r_not_a_number", {"--r", "1,x", "--angle", "30"}, {"--r '1,x'"}},
        Refused_Case{"no_angle", {"--r", "1,2"}, {"--r '1,2'", "--angle"}},
        Refused_Case{"angle_zero",
                     {"--r", "1,2", "--angle", "0"},
                     {"--angle '0'", "strictly between 0 and 180"}},
        Refused_Case{"two_angles_for_two_spots",
                     {"--r", "1,2", "--angle", "30,40"},
                     {"--angle '30,40'", "one angle"}},
        Refused_Case{"one_angle_for_three_spots",
                     {"--r", "1,2,3", "--angle", "30"},
                     {"--angle '30'", "2 or 3 angles"}},
        Refused_Case{"no_spots", {"--system", "cubic"}, {"--r", "--spots"}},
        Refused_Case{
            "spots_and_r", {"--spots", "1,0;0,1", "--r", "1,1"}, {"--spots '1,0;0,1'", "either"}},
        Refused_Case{"one_position", {"--spots", "1,0"}, {"--spots '1,0'", "2 or 3 positions"}},
        Refused_Case{"collinear_positions",
                     {"--spots", "1,0;2,0"},
                     {"--spots '1,0;2,0'", "no two on one line"}},
        Refused_Case{"spot_on_the_beam", {"--spots", "0,0;2,0"}, {"--spots '0,0;2,0'"}},
        Refused_Case{"r_tolerance_zero",
                     {"--r", "1,2", "--angle", "30", "--r-tolerance", "0"},
                     {"--r-tolerance '0'", "greater than 0 and less than 100"}},
        Refused_Case{"angle_tolerance_180",
                     {"--r", "1,2", "--angle", "30", "--angle-tolerance", "180"},
                     {"--angle-tolerance '180'", "less than 180"}},
        Refused_Case{
            "top_zero", {"--r", "1,2", "--angle", "30", "--top", "0"}, {"--top '0'", "at least 1"}},
        Refused_Case{"format_xml",
                     {"--r", "1,2", "--angle", "30", "--format", "xml"},
                     {"--format 'xml'", "json or csv"}},
        // The crystal is read as orlenta-pattern reads it.
        Refused_Case{"cubic_fixes_b",
                     {"--system", "cubic", "--b", "2", "--r", "1,2", "--angle", "30"},
                     {"--b '2'", "ties b to a"}},
        Refused_Case{"pattern_only_option", {"--zone", "1,0,0"}, {"'zone'"}}),
    test::Row_Name());

TEST(Index_Cli, HelpAndVersionAreGenerated) {
  const Cli_Run help = run_index({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: orlenta-index")) << help.out;
  // Some fragments stop inside the placeholder, as in "--angle <DEG", so the rest of that
  // placeholder can change without breaking the test.
  for (const char* option : {"--system <NAME|1..7>", "--camera <M>", "--angle <DEG", "--spots <X,Y",
                             "--r-tolerance <PERCENT>", "--top <N>"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const Cli_Run version = run_index({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "orlenta-index " + std::string(ORLENTA_TEST_PROJECT_VERSION) + "\n");
}

// Silicon's (0 0 2) and (2 2 0) at 90 degrees: the face-centred lattice alone indexes them on
// [1 -1 0], but with the structure the diamond glide forbids (0 0 2), and no candidate may use a
// reflection with h, k, l all even and h + k + l not divisible by 4.
TEST(Index_Cli, StructureForbidsWhatItsSpaceGroupForbids) {
  const double a = 0.5431;  // nm, the fixture's cell
  // The factor 1000 is the camera length in millimetres, giving radii of about 9.2 mm for (0 0 2)
  // and 13.1 mm for (2 2 0).
  const double lambda_l_mm = electron_wavelength(200) * 1000;
  const std::string r =
      std::to_string(lambda_l_mm * 2 / a) + "," + std::to_string(lambda_l_mm * std::sqrt(8.0) / a);
  const QJsonArray lattice_only =
      run_candidates({"--system", "cubic", "--lattice", "F", "--a", "0.5431", "--voltage", "200",
                      "--r", r, "--angle", "90"});
  ASSERT_FALSE(lattice_only.isEmpty());
  // (0 0 2) is all even with sum 2, so it is forbidden; (2 2 0) sums to 4 and (1 1 1) is odd, so
  // both pass. Negative indices work too, because the remainders are only compared with zero.
  const auto forbidden = [](const std::vector<int>& g) {
    return g[0] % 2 == 0 && g[1] % 2 == 0 && g[2] % 2 == 0 && (g[0] + g[1] + g[2]) % 4 != 0;
  };
  // This half is the control: unless the bare lattice really yields a forbidden reflection for
  // these radii, finding none with the structure would prove nothing.
  bool lattice_uses_forbidden = false;
  for (const QJsonValue& candidate : lattice_only) {
    for (const QJsonValue& g : candidate.toObject()["spots"].toArray()) {
      lattice_uses_forbidden = lattice_uses_forbidden || forbidden(ints(g));
    }
  }
  EXPECT_TRUE(lattice_uses_forbidden);

  const QJsonArray with_structure = run_candidates(
      {"--cif", ORLENTA_STRUCTURE_DATA "/si.cif", "--voltage", "200", "--r", r, "--angle", "90"});
  for (const QJsonValue& candidate : with_structure) {
    for (const QJsonValue& g : candidate.toObject()["spots"].toArray()) {
      EXPECT_FALSE(forbidden(ints(g)));
    }
  }
}

}  // namespace
}  // namespace orlenta
