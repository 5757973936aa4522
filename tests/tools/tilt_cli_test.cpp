/*
 * Checks orlenta-tilt, which takes the zone on the beam, the direction of one spot and the
 * holder's present angles, and lists the angles that bring other zones onto the beam. The first
 * test pins down the frame of orlenta-pattern, because the spot angle is measured in it. The
 * table-driven runs then turn the crystal with the tests' own matrices and look whether each
 * listed zone reaches the beam. Hand-worked cubic, hexagonal and silicon cases follow, then the
 * saved stereogram and the refused options.
 */
#include "tools/tilt_cli.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "approx.h"
#include "cli_json.h"
#include "cli_run.h"
#include "table_rows.h"
#include "tilt/holder.h"
#include "tilt/tilt_geometry.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

using test::Cartesian_Cell;
using test::Cli_Run;
using test::ints;
using test::json_output;
using test::Matrix;
using test::near;
using test::Test_Holder;
using test::times;
using test::Vector;

Cli_Run run_tilt(const std::vector<std::string>& arguments) {
  return test::run_tool(run_tilt_cli, arguments);
}

// Takes the base by value, so shared lists such as cubic_001 stay unchanged when a test adds
// options to them.
std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// The frame the tilt takes its angles in is the one orlenta-pattern prints: for cubic [0 0 1]
// (1 0 0) on +x and (0 1 0) on +y; for an oblique zone of a triclinic cell, with one spot's
// direction read off the pattern, every other zero-layer spot where a right-handed frame with
// the zone towards the viewer puts it.
TEST(Tilt_Conventions, ThePatternFrameIsRightHandedWithTheZoneTowardsTheViewer) {
  const QJsonObject cubic =
      json_output(test::run_pattern({"--system", "cubic", "--zone", "0,0,1", "--order", "1"}));
  for (const QJsonValue& value : cubic["spots"].toArray()) {
    const QJsonObject spot = value.toObject();
    // Keeps only spots on the two axes of the zero layer. The central beam and (1 1 0) are
    // skipped, because h and k are then both zero or both nonzero.
    if (spot["l"].toInt() != 0 || (spot["h"].toInt() != 0) == (spot["k"].toInt() != 0)) {
      continue;
    }
    const double length = std::hypot(spot["x_mm"].toDouble(), spot["y_mm"].toDouble());
    // With indices of 1 or -1 the index itself is the sign: (-1 0 0) has to lie at x = -length and
    // y = 0.
    EXPECT_TRUE(near(spot["x_mm"].toDouble(), spot["h"].toInt() * length, 0, 1e-12));
    EXPECT_TRUE(near(spot["y_mm"].toDouble(), spot["k"].toInt() * length, 0, 1e-12));
  }

  // The defaults: triclinic a = b = c = 1 nm, 60, 70, 80 degrees, zone [1 1 1].
  const Zone_Axis zone{1, 1, 1};
  // Has to repeat the tool's default cell, since the run below passes neither a cell nor a zone.
  const Cartesian_Cell cell({1, 1, 1, 60, 70, 80});
  const QJsonArray spots = json_output(test::run_pattern({"--order", "2"}))["spots"].toArray();
  int compared = 0;
  std::optional<Matrix> seen;
  for (const QJsonValue& value : spots) {
    const QJsonObject spot = value.toObject();
    const Miller_Index g{spot["h"].toInt(), spot["k"].toInt(), spot["l"].toInt()};
    const double x = spot["x_mm"].toDouble();
    const double y = spot["y_mm"].toDouble();
    // Leaves out the central beam, which has no direction, and spots of higher layers: for [1 1 1]
    // only h + k + l = 0 remains.
    if (g == Miller_Index{} || zone_product(g, zone) != 0) {
      continue;
    }
    // The first spot fixes the rotation about the beam, so it agrees by construction. The later
    // spots are the real test: in a mirrored pattern they would turn the wrong way from the first.
    if (!seen) {
      seen = test::seen_along(cell, zone, g, test::to_degrees(std::atan2(y, x)));
    }
    const Vector p = times(*seen, cell.g(g));
    // Compares directions only, so the length in mm on the pattern does not matter.
    EXPECT_TRUE(near(std::atan2(p[1], p[0]), std::atan2(y, x), 0, 1e-9))
        << g.h << " " << g.k << " " << g.l;
    ++compared;
  }
  // Keeps the loop from passing with nothing compared. The six spots of the (1 -1 0) kind already
  // reach this number.
  EXPECT_GE(compared, 6);
}

// One run told twice: crystal goes to the tool as text, and cell feeds the test's own matrices.
// The two must describe the same lattice, or each zone would seem to miss the beam.
struct Run_Row {
  const char* name;
  std::vector<std::string> crystal;  // the options
  Unit_Cell cell;                    // the cell they give
  // The zone, a spot and the angle of that spot in degrees. The spot has to lie in the zone, as in
  // the hexagonal row: 2 * 1 - 1 * 2 + 3 * 0 = 0.
  test::Seen seen;
  Test_Holder holder;
  // Alpha, then beta, in degrees. They have to stay within the default limits of 40 and 30, as no
  // row passes limits of its own.
  Holder_Angles current;
};

// Crystals given as options, holders with their profile and current angles: every zone listed
// lies on the beam once the test's rotation matrices turn the specimen to its angles.
const std::vector<Run_Row> run_rows = {
    {"TriclinicDefaults",
     {},
     {1, 1, 1, 60, 70, 80},
     {{1, 1, 1}, {1, -1, 0}, 37.5},
     {25, -1, 1},
     {12, -7}},
    {"Monoclinic",
     {"--system", "monoclinic", "-a", "0.5", "-b", "0.7", "-c", "0.9", "--beta", "105"},
     {0.5, 0.7, 0.9, 90, 105, 90},
     {{1, 0, 1}, {0, 1, 0}, -120},
     {-70, 1, -1},
     {-20, 18}},
    {"Hexagonal",
     {"--system", "hexagonal", "-a", "0.32", "-c", "0.52"},
     {0.32, 0.32, 0.52, 90, 90, 120},
     {{2, -1, 3}, {1, 2, 0}, 200},
     {140, -1, -1},
     {33, 25}},
};

std::string indices(int a, int b, int c) {
  return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
}

// Numbers are passed with six decimals. The test below compares the current angles exactly, so the
// angles of a row must survive that rounding.
std::vector<std::string> run_arguments(const Run_Row& row) {
  const auto text = [](double value) { return std::to_string(value); };
  const test::Seen& seen = row.seen;
  return with(
      row.crystal,
      {"--zone", indices(seen.zone.u, seen.zone.v, seen.zone.w), "--spot",
       indices(seen.spot.h, seen.spot.k, seen.spot.l), "--spot-angle", text(seen.spot_angle),
       "--alpha-axis", text(row.holder.phi), "--alpha-sign", std::to_string(row.holder.alpha_sign),
       "--beta-sign", std::to_string(row.holder.beta_sign), "--tilt-alpha",
       text(row.current.alpha_deg), "--tilt-beta", text(row.current.beta_deg)});
}

class Tilt_Run : public ::testing::TestWithParam<Run_Row> {};

// Rebuilds the orientation without the tool's own geometry, applies the angles of each target and
// measures how far the zone then is from the beam.
TEST_P(Tilt_Run, EveryZoneListedLiesOnTheBeamAtItsAngles) {
  const Run_Row& row = GetParam();
  const QJsonArray targets = json_output(run_tilt(run_arguments(row)))["targets"].toArray();
  // Makes sure the loop has more to check than the zone already on the beam.
  ASSERT_GT(targets.size(), 3);
  const Cartesian_Cell cell(row.cell);
  const Test_Holder& holder = row.holder;
  // The pattern was seen with the holder already tilted. The transpose of a rotation is its
  // inverse, so this takes the crystal back to zero tilt. Without it, the angles of a target would
  // be added on top of the current ones.
  const Matrix untilted =
      times(test::transposed(holder.turn(row.current.alpha_deg, row.current.beta_deg)),
            test::seen_along(cell, row.seen.zone, row.seen.spot, row.seen.spot_angle));
  double previous = 0;
  for (const QJsonValue& value : targets) {
    const QJsonObject target = value.toObject();
    const std::vector<int> z = ints(target["zone"]);
    ASSERT_EQ(z.size(), 3u);
    const Matrix turn = holder.turn(target["alpha_deg"].toDouble(), target["beta_deg"].toDouble());
    // Read from right to left: the zone as a unit direction in the crystal, then in the untilted
    // holder, then after the tilt to the target.
    const Vector on_screen = times(turn, times(untilted, test::unit(cell.t({z[0], z[1], z[2]}))));
    EXPECT_LT(test::off_beam(on_screen), 0.01) << z[0] << " " << z[1] << " " << z[2];
    // The default limits, with a margin for rounding at the very edge.
    EXPECT_LE(std::fabs(target["alpha_deg"].toDouble()), 40 + 1e-9);
    EXPECT_LE(std::fabs(target["beta_deg"].toDouble()), 30 + 1e-9);
    // Targets come in order of their angle from the current zone. The small margin lets equal
    // angles differ by rounding.
    EXPECT_GE(target["angle_deg"].toDouble(), previous - 1e-6);
    previous = target["angle_deg"].toDouble();
  }
  // The nearest target is the zone already on the beam, and it needs no movement, so its angles
  // have to come back exactly as given.
  const QJsonObject first = targets.first().toObject();
  const Zone_Axis& zone = row.seen.zone;
  EXPECT_EQ(ints(first["zone"]), (std::vector<int>{zone.u, zone.v, zone.w}));
  EXPECT_EQ(first["alpha_deg"].toDouble(), row.current.alpha_deg);
  EXPECT_EQ(first["beta_deg"].toDouble(), row.current.beta_deg);
}

INSTANTIATE_TEST_SUITE_P(Tilt, Tilt_Run, ::testing::ValuesIn(run_rows), test::Row_Name{});

// A complete, accepted command line: (1 0 0) points along +x with [0 0 1] on the beam. It has to
// be defined above bad_rows, because globals in one file are initialised from top to bottom and
// that table copies it.
const std::vector<std::string> cubic_001 = {"--system", "cubic", "--zone",       "0,0,1",
                                            "--spot",   "1,0,0", "--spot-angle", "0"};

// The first run raises the beta limit to 50 because the target needs -45. The second keeps the
// default limit of 30 and so cannot reach the same direction.
TEST(Tilt_Cli, ATargetGivesItsAnglesOrWhyItIsOutOfReach) {
  // [1 1 1] from [0 0 1]: beta -45 degrees about +y, then alpha atan(1 / sqrt 2) about +x.
  const QJsonArray reached =
      json_output(run_tilt(with(cubic_001, {"--beta-limit", "50", "--target", "1,1,1"})))["targets"]
          .toArray();
  ASSERT_EQ(reached.size(), 1);
  EXPECT_TRUE(near(reached[0]["alpha_deg"].toDouble(),
                   test::to_degrees(std::atan(1 / std::sqrt(2.0))), 0, 1e-9));
  EXPECT_TRUE(near(reached[0]["beta_deg"].toDouble(), -45, 0, 1e-9));
  EXPECT_TRUE(near(reached[0]["angle_deg"].toDouble(),
                   test::to_degrees(std::acos(1 / std::sqrt(3.0))), 0, 1e-9));

  // [2 2 2] is reduced to [1 1 1] before it is reported. A target out of reach is still a
  // successful run, with an empty list and a reason.
  const QJsonObject beyond = json_output(run_tilt(with(cubic_001, {"--target", "2,2,2"})));
  EXPECT_TRUE(beyond["targets"].toArray().isEmpty());
  EXPECT_EQ(beyond["reason"].toString().toStdString(),
            "[1 1 1] lies 54.74 degrees from the current zone and needs alpha 35.26, beta -45.00 "
            "degrees: beyond the beta limit of 30.00 degrees");
}

// Hexagonal [0 0 0 1] with b* on +y puts a1 on +x; [2 -1 -1 0] (a1) lies 90 degrees about +y,
// so from beta 45 it is reached at beta -45, in four indices as well.
TEST(Tilt_Cli, HexagonalAxesTakeAndGiveFourIndices) {
  // The beta limit is raised because both the start at 45 and the end at -45 lie beyond the
  // default of 30.
  const QJsonArray targets =
      json_output(run_tilt({"--system", "hexagonal", "-a", "0.3", "-c", "0.5", "--zone", "0,0,0,1",
                            "--spot", "0,1,-1,0", "--spot-angle", "90", "--tilt-beta", "45",
                            "--beta-limit", "50", "--target", "2,-1,-1,0"}))["targets"]
          .toArray();
  ASSERT_EQ(targets.size(), 1);
  // Four indices [u v t w] become three as u - t, v - t, w. Here [2 -1 -1 0] gives [3 0 0], which
  // reduces to [1 0 0].
  EXPECT_EQ(ints(targets[0]["zone"]), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(ints(targets[0]["zone_uvtw"]), (std::vector<int>{2, -1, -1, 0}));
  // The family is named by one chosen member, so it can differ from the zone itself: [1 1 -2 0] is
  // a symmetry equivalent of [2 -1 -1 0].
  EXPECT_EQ(ints(targets[0]["family_uvtw"]), (std::vector<int>{1, 1, -2, 0}));
  // The move is about the beta axis alone, so alpha has to stay at exactly zero.
  EXPECT_EQ(targets[0]["alpha_deg"].toDouble(), 0);
  EXPECT_TRUE(near(targets[0]["beta_deg"].toDouble(), -45, 0, 1e-9));
  EXPECT_TRUE(near(targets[0]["angle_deg"].toDouble(), 90, 0, 1e-9));
}

// Silicon's m-3m from its CIF names the families; its equivalents are still listed one by one.
TEST(Tilt_Cli, AStructureFromACifNamesTheFamilies) {
  const QJsonArray targets =
      json_output(run_tilt({"--cif", ORLENTA_STRUCTURE_DATA "/si.cif", "--zone", "0,1,1", "--spot",
                            "1,1,-1", "--spot-angle", "10", "--max-index", "1"}))["targets"]
          .toArray();
  int body_diagonals = 0;
  for (const QJsonValue& value : targets) {
    // Each equivalent zone is an entry of its own but carries the same family, so counting the
    // family counts the equivalents within reach.
    if (ints(value["family"]) == std::vector<int>{1, 1, 1}) {
      ++body_diagonals;
    }
  }
  // Of the eight <1 1 1>, only [1 1 1] and [-1 1 1] lie near [0 1 1] (35.26 degrees), within
  // the default holder's reach.
  EXPECT_EQ(body_diagonals, 2);
  EXPECT_EQ(ints(targets[0]["family"]), (std::vector<int>{0, 1, 1}));
}

// A command line the tool has to refuse, and the option its message must mention.
struct Bad_Row {
  const char* name;
  std::vector<std::string> arguments;
  const char* option;  // named in the message
};

// Rows built on cubic_001 add one bad value to a run that is otherwise accepted, so nothing else
// can cause the refusal. SpotOffTheZone fails because 1 * 0 + 0 * 0 + 1 * 1 is not zero, and
// HolderBeyondItsLimit because 31 is above the default beta limit of 30.
const std::vector<Bad_Row> bad_rows = {
    {"SpotOffTheZone", {"--zone", "0,0,1", "--spot", "1,0,1", "--spot-angle", "0"}, "--spot"},
    {"ZeroZone", {"--zone", "0,0,0", "--spot", "1,0,0", "--spot-angle", "0"}, "--zone"},
    {"ZeroSpot", {"--zone", "0,0,1", "--spot", "0,0,0", "--spot-angle", "0"}, "--spot"},
    {"TwoIndices", {"--zone", "0,1", "--spot", "1,0,0", "--spot-angle", "0"}, "--zone"},
    {"FourIndicesOffHexagonalAxes",
     {"--zone", "0,0,0,1", "--spot", "1,0,0", "--spot-angle", "0"},
     "--zone"},
    {"NoSpotAngle", {"--zone", "0,0,1", "--spot", "1,0,0"}, "--spot-angle"},
    {"SpotAngleNoNumber",
     {"--zone", "0,0,1", "--spot", "1,0,0", "--spot-angle", "x"},
     "--spot-angle"},
    {"AlphaLimitAbove90", with(cubic_001, {"--alpha-limit", "95"}), "--alpha-limit"},
    {"BetaLimitNegative", with(cubic_001, {"--beta-limit", "-1"}), "--beta-limit"},
    {"SignZero", with(cubic_001, {"--alpha-sign", "0"}), "--alpha-sign"},
    {"BetaSignTwo", with(cubic_001, {"--beta-sign", "2"}), "--beta-sign"},
    {"HolderBeyondItsLimit", with(cubic_001, {"--tilt-beta", "31"}), "--tilt-beta"},
    {"AlphaAxisNoNumber", with(cubic_001, {"--alpha-axis", "inf"}), "--alpha-axis"},
    {"MaxIndexZero", with(cubic_001, {"--max-index", "0"}), "--max-index"},
    {"ZeroTarget", with(cubic_001, {"--target", "0,0,0"}), "--target"},
    {"CellRefused", with(cubic_001, {"-a", "-1"}), "-a"},
    {"StereogramOfAnUnknownKind", with(cubic_001, {"--stereogram", "net.jpg"}), "--stereogram"},
};

struct Picture_Row {
  const char* name;
  const char* file;
  QByteArray opening;  // the format's own first bytes
};

class Tilt_Stereogram : public ::testing::TestWithParam<Picture_Row> {};

// The picture is written beside the JSON, which stays as it is without it; the PNG is the
// 5-inch square at 400 dots per inch, the pole of the zone on the beam black at its centre.
TEST_P(Tilt_Stereogram, SavesThePictureInTheFormatOfItsName) {
  // Each format gets a folder of its own, which is removed with the picture when the test ends.
  QTemporaryDir dir;
  const std::string path = dir.filePath(GetParam().file).toStdString();
  const Cli_Run run = run_tilt(with(cubic_001, {"--stereogram", path}));
  ASSERT_EQ(run.status, 0) << run.err;
  // A second run without the option has to print the very same text.
  EXPECT_EQ(run.out, run_tilt(cubic_001).out);
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith(GetParam().opening)) << bytes.left(16).toStdString();
  // Only the PNG is decoded, and 5 inches at 400 dots give 2000 pixels a side. SVG and PDF are
  // checked by their opening bytes alone.
  if (std::string(GetParam().name) == "Png") {
    const QImage image = QImage::fromData(bytes);
    ASSERT_EQ(image.size(), QSize(2000, 2000));
    EXPECT_EQ(qGray(image.pixel(1000, 1000)), 0);
  }
}

// The upper-case suffix in net.PNG shows that the format is chosen without regard to case. In the
// PNG opening the hex escape ends before the P, which is no hex digit.
INSTANTIATE_TEST_SUITE_P(Tilt, Tilt_Stereogram,
                         ::testing::Values(Picture_Row{"Svg", "net.svg", "<?xml"},
                                           Picture_Row{"Png", "net.PNG", "\x89PNG"},
                                           Picture_Row{"Pdf", "net.pdf", "%PDF-"}),
                         test::Row_Name{});

class Tilt_Refusal : public ::testing::TestWithParam<Bad_Row> {};

TEST_P(Tilt_Refusal, ExitsWithStatus2NamingTheOption) {
  const Cli_Run run = run_tilt(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  // Nothing goes to standard output on a refusal, so a program reading the JSON never gets part of
  // an answer.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(GetParam().option), std::string::npos) << run.err;
  // rfind with position 0 can match only at the start, so the message has to begin with the tool's
  // name.
  EXPECT_EQ(run.err.rfind("orlenta-tilt: ", 0), 0u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Tilt, Tilt_Refusal, ::testing::ValuesIn(bad_rows), test::Row_Name{});

}  // namespace
}  // namespace orlenta
