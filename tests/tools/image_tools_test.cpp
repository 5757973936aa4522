/*
 * Runs the index command, and in one test the pattern command, on image files made from a
 * synthetic recording whose true placement is known. The JSON of successful index runs is parsed
 * by one helper that demands status 0; where the zone should be found, a second helper measures
 * the answer against that placement. Refused index runs must give status 2, an empty standard
 * output and a message that names the fault. The pattern command is judged by the brightness of
 * the pictures it saves.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "approx.h"
#include "cli_run.h"
#include "recorded_fcc.h"
#include "table_rows.h"
#include "tools/index_cli.h"
#include "tools/pattern_cli.h"

namespace orlenta {
namespace {

using test::fcc_crystal;
using test::fcc_options;
using test::near;
using test::recorded_nominal_scale;
using test::recorded_true_scale;
using test::side_px;

using test::Cli_Run;
using test::run_index;

// Both checks record a failure without stopping, so a failed run still returns, often as an empty
// object, and the caller's own checks then fail on missing fields. The command's standard error is
// printed with a wrong status.
QJsonObject json_of(const Cli_Run& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

// The file is closed when `out` goes out of scope, so its bytes are on disk before a command opens
// the returned path. The path is good only as long as `dir` lives, since a QTemporaryDir removes
// its contents when destroyed.
std::string write_bytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  return path.toStdString();
}

// `first` is taken by value, so option lists used by several tests, such as fcc_options, stay as
// they are.
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class Image_Tools : public test::Recorded_Fcc_Suite {};

// The best zone is a <1 1 0> laid onto the true spots: centre within a pixel, rotation within
// half a degree, nearly every spot in view matched.
void expect_indexed(const QJsonObject& answer, const test::Synthetic_Case& c) {
  const QJsonArray candidates = answer["candidates"].toArray();
  // A failed ASSERT leaves this helper only; the calling test carries on with its next statement.
  ASSERT_FALSE(candidates.isEmpty());
  const QJsonObject best = candidates.first().toObject();
  const QJsonArray zone = best["zone"].toArray();
  ASSERT_EQ(zone.size(), 3);
  // Absolute values in ascending order make the check blind to which member of the family was
  // found: [1 0 -1] and [-1 1 0] both become 0, 1, 1.
  std::vector<int> sorted = {std::abs(zone[0].toInt()), std::abs(zone[1].toInt()),
                             std::abs(zone[2].toInt())};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 1}));

  // Must come before the fit is read: an answer that is not accepted has no "fit" at the top
  // level.
  ASSERT_TRUE(answer["accepted"].toBool()) << answer["verdict"].toString().toStdString();
  EXPECT_GT(best["figure_of_merit"].toDouble(), 0.5);
  // Integer division rounds the bound down: of 9 strong spots, 4 explained are enough.
  EXPECT_GE(best["strong_explained"].toInt(), best["strong"].toInt() / 2);
  EXPECT_GE(best["matched"].toInt(), 8);
  EXPECT_TRUE(best.contains("missed"));
  const QJsonObject fit = answer["fit"].toObject();
  // The fit at the top level has to be the best candidate's own, field for field.
  EXPECT_EQ(fit, best["fit"].toObject());
  // Rebuilds the indexing result from the printed numbers, so the placement is judged by what a
  // reader of the JSON gets. The calibration is filled by position: centre x, centre y, rotation,
  // scale, flip. A change in that order would mix up the values without an error from the compiler
  // where the types still agree.
  Indexed_Zone indexed;
  indexed.zone = {zone[0].toInt(), zone[1].toInt(), zone[2].toInt()};
  indexed.fit.calibration = {
      fit["centre_px"].toArray()[0].toDouble(), fit["centre_px"].toArray()[1].toDouble(),
      fit["rotation_deg"].toDouble(), fit["scale_nm_inv_per_px"].toDouble(), fit["flip"].toBool()};
  const test::Placement_Error e = test::placement_error(c, indexed, fcc_crystal());
  EXPECT_LT(e.centre_px, 1.0);
  EXPECT_LT(std::fabs(e.rotation_deg), 0.5);
  EXPECT_GT(e.matched_share, 0.8);
  // The third argument is a relative tolerance: the scale must lie within 0.5 % of the true one.
  EXPECT_TRUE(near(fit["scale_nm_inv_per_px"].toDouble(), recorded_true_scale, 5e-3));
  EXPECT_GE(fit["matched"].toInt(), 8);
  EXPECT_LT(fit["residual_px"].toDouble(), 1.0);

  const QJsonArray found = answer["spots_found"].toArray();
  EXPECT_GE(found.size(), fit["matched"].toInt());
  for (const QJsonValue& spot : found) {
    const QJsonArray px = spot["px"].toArray();
    ASSERT_EQ(px.size(), 2);
    EXPECT_GE(px[0].toDouble(), 0);
    EXPECT_LT(px[0].toDouble(), side_px);
    EXPECT_GT(spot["intensity"].toDouble(), 0);
  }
}

TEST_F(Image_Tools, IndexesASixteenBitTiffAtTheTypedScale) {
  // std::to_string writes six decimals, so the command gets the nominal scale rounded to that.
  const QJsonObject answer = json_of(run_index(joined(
      {"--image", tiff_path, "--scale", std::to_string(recorded_nominal_scale)}, fcc_options)));
  expect_indexed(answer, *recording);
}

TEST_F(Image_Tools, IndexesADm4AtTheScaleItsCalibrationStates) {
  const QJsonObject answer = json_of(run_index(joined({"--image", dm4_path}, fcc_options)));
  expect_indexed(answer, *recording);
}

TEST_F(Image_Tools, AGivenCentreIsTakenAsTheStart) {
  const QJsonObject answer = json_of(run_index(
      joined({"--image", tiff_path, "--scale", "0.05", "--centre", "260,250", "--top", "1"},
             fcc_options)));
  // "--top 1" cuts the list to one candidate; the helper reads only the first, so it works on the
  // shortened list as well.
  EXPECT_EQ(answer["candidates"].toArray().size(), 1);
  expect_indexed(answer, *recording);
  // Sure of the centre within 3 px: the beam is sought only there.
  expect_indexed(json_of(run_index(joined({"--image", tiff_path, "--scale", "0.05", "--centre",
                                           "260,250", "--centre-tolerance", "3"},
                                          fcc_options))),
                 *recording);
}

// A TIFF states no scale: the indexing fits one and says so.
TEST_F(Image_Tools, IndexesWithoutAScaleAndSaysItFittedOne) {
  const Cli_Run run = run_index(joined({"--image", tiff_path}, fcc_options));
  const QJsonObject answer = json_of(run);
  EXPECT_TRUE(answer["scale_fitted"].toBool());
  expect_indexed(answer, *recording);
  // That the scale was fitted is told in the JSON alone; an accepted run leaves the standard error
  // empty.
  EXPECT_EQ(run.err, "");
}

// Another crystal than the recorded one: candidates, "accepted": false, no fit, a line on the
// standard error, and status 0.
TEST_F(Image_Tools, AWrongCrystalIsNotAccepted) {
  const Cli_Run run = run_index({"--image", tiff_path, "--scale", "0.05", "--system", "hexagonal",
                                 "--a", "0.33", "--c", "0.52", "--voltage", "200"});
  const QJsonObject answer = json_of(run);
  EXPECT_FALSE(answer["accepted"].toBool());
  EXPECT_FALSE(answer.contains("fit"));
  EXPECT_FALSE(answer["verdict"].toString().isEmpty());
  EXPECT_NE(run.err.find("not sure"), std::string::npos) << run.err;
}

TEST_F(Image_Tools, DescribeTellsSizeTypeRangeAndCalibration) {
  const std::vector<float>& values = recording->image.values();
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  // Summed in double: a float sum over so many pixels would lose more than the 1e-9 allowed for
  // the mean below.
  double sum = 0;
  for (const float v : values) {
    sum += v;
  }
  const double mean = sum / static_cast<double>(values.size());

  const QJsonObject tiff = json_of(run_index({"--image", tiff_path, "--describe"}));
  EXPECT_EQ(tiff["width"].toInt(), side_px);
  EXPECT_EQ(tiff["height"].toInt(), side_px);
  EXPECT_EQ(tiff["type"].toString(), "uint16");
  // Compared exactly, which holds only while the recording's lowest and highest values are whole
  // numbers that 16 bits can store.
  EXPECT_EQ(tiff["min"].toDouble(), *low);
  EXPECT_EQ(tiff["max"].toDouble(), *high);
  EXPECT_TRUE(near(tiff["mean"].toDouble(), mean, 1e-9));
  EXPECT_FALSE(tiff.contains("scale"));
  EXPECT_FALSE(tiff.contains("units"));

  const QJsonObject dm4 = json_of(run_index({"--image", dm4_path, "--describe"}));
  EXPECT_EQ(dm4["type"].toString(), "uint16");
  EXPECT_EQ(dm4["max"].toDouble(), *high);
  const QJsonArray scale = dm4["scale"].toArray();
  ASSERT_EQ(scale.size(), 2);
  EXPECT_TRUE(near(scale[0].toDouble(), recorded_true_scale, 1e-6));
  EXPECT_EQ(dm4["units"].toString(), "1/nm");
}

// A command line that must be refused. `error_part` need only occur somewhere in the standard
// error, so the rest of the message may be reworded freely.
struct Refused_Run {
  const char* name;
  std::vector<std::string> arguments;  // "TIFF", "TRUNCATED", "GARBAGE" stand for files
  const char* error_part;
};

TEST_F(Image_Tools, RefusesBadFilesAndOptionsWithStatusTwo) {
  QByteArray tiff_bytes;
  {
    QFile file(QString::fromStdString(tiff_path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    tiff_bytes = file.readAll();
  }
  // The first 300 bytes keep the TIFF header, so the file still starts as a TIFF but breaks off
  // early. The other file has the .dm4 ending and nothing of the format inside.
  const std::string truncated = write_bytes(*dir, "truncated.tif", tiff_bytes.left(300));
  const std::string garbage = write_bytes(*dir, "garbage.dm4", QByteArray(64, 'x'));
  // No row gives a crystal, so a message that spoke only of the missing crystal would fail. An
  // ellipticity of exactly 0.2 is refused, so that bound is exclusive; "nan" and "inf" are there
  // because number parsers commonly accept them, and a plain "too large" comparison lets nan
  // through.
  const Refused_Run rows[] = {
      {"missing_file", {"--image", "/nonexistent/lost.tif", "--scale", "0.05"}, "lost.tif"},
      {"truncated_tiff", {"--image", "TRUNCATED", "--scale", "0.05"}, "truncated.tif"},
      {"garbage", {"--image", "GARBAGE", "--describe"}, "garbage.dm4"},
      {"scale_tolerance_without_image", {"--scale-tolerance", "5"}, "--image"},
      {"centre_tolerance_without_centre",
       {"--image", "TIFF", "--scale", "0.05", "--centre-tolerance", "3"},
       "--centre"},
      {"bad_scale_tolerance", {"--image", "TIFF", "--scale-tolerance", "150"}, "--scale-tolerance"},
      {"scale_without_image", {"--scale", "0.05"}, "--image"},
      {"describe_without_image", {"--describe"}, "--image"},
      {"spots_and_image", {"--image", "TIFF", "--spots", "1,0;0,1"}, "not both"},
      {"bad_centre", {"--image", "TIFF", "--scale", "0.05", "--centre", "12"}, "--centre"},
      {"negative_scale", {"--image", "TIFF", "--scale", "-1"}, "--scale"},
      {"csv", {"--image", "TIFF", "--scale", "0.05", "--format", "csv"}, "JSON"},
      {"distortion_without_image", {"--distortion", "0.02,30"}, "--image"},
      {"negative_ellipticity", {"--image", "TIFF", "--distortion", "-0.01,30"}, "--distortion"},
      {"ellipticity_of_a_fifth", {"--image", "TIFF", "--distortion", "0.2,30"}, "below 0.2"},
      {"ellipticity_in_percent", {"--image", "TIFF", "--distortion", "2,30"}, "below 0.2"},
      {"ellipticity_not_a_number", {"--image", "TIFF", "--distortion", "nan,30"}, "--distortion"},
      {"angle_endless", {"--image", "TIFF", "--distortion", "0.02,inf"}, "--distortion"},
      {"distortion_without_angle", {"--image", "TIFF", "--distortion", "0.02"}, "ANGLE_DEG"},
      {"distortion_with_rings",
       {"--image", "TIFF", "--rings", "--distortion", "0.02,30"},
       "--rings"},
  };
  for (const Refused_Run& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) {
      arguments.push_back(argument == "TIFF"        ? tiff_path
                          : argument == "TRUNCATED" ? truncated
                          : argument == "GARBAGE"   ? garbage
                                                    : argument);
    }
    const Cli_Run run = run_index(arguments);
    EXPECT_EQ(run.status, 2);
    // Nothing may reach the standard output, so a program reading it never takes a refused run for
    // an answer.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(row.error_part), std::string::npos) << run.err;
  }
}

// The recording seen through lenses 2.5 % elliptic with the major axis at 35 degrees (down from
// +x): with --distortion the fit holds it, states it and finds the true scale within 0.3 %; the
// fit without it states none.
TEST_F(Image_Tools, AGivenDistortionIsHeldFixedAndStated) {
  // Works on a copy, so the recording the other tests use keeps its round geometry. The image has
  // to be rendered again after the setup is changed, or the file would still show the undistorted
  // spots.
  test::Synthetic_Case distorted = *recording;
  distorted.setup.ellipticity = 0.025;
  distorted.setup.major_axis_deg = 35;
  distorted.image = render_synthetic_pattern(distorted.zone.spots, distorted.setup);
  // Has to outlive both runs below, which read the file inside it.
  const QTemporaryDir own;
  const std::string path = test::write_recording(own, distorted, test::Recording_Format::tiff);
  const std::vector<std::string> run = joined({"--image", path, "--scale", "0.05"}, fcc_options);

  const QJsonObject held = json_of(run_index(joined(run, {"--distortion", "0.025,35"})));
  ASSERT_TRUE(held["accepted"].toBool()) << held["verdict"].toString().toStdString();
  const QJsonObject fit = held["fit"].toObject();
  // Compared exactly: a distortion that the fit had refined, even slightly, would not come back as
  // the typed number.
  EXPECT_EQ(fit["ellipticity"].toDouble(), 0.025);
  EXPECT_EQ(fit["ellipse_angle_deg"].toDouble(), 35.0);
  EXPECT_TRUE(near(fit["scale_nm_inv_per_px"].toDouble(), recorded_true_scale, 3e-3));
  const QJsonArray centre = fit["centre_px"].toArray();
  EXPECT_LT(std::hypot(centre[0].toDouble() - distorted.setup.truth.centre_x_px,
                       centre[1].toDouble() - distorted.setup.truth.centre_y_px),
            1.0);
  // Each candidate's fit states the distortion, not just the accepted one's.
  for (const QJsonValue& zone : held["candidates"].toArray()) {
    EXPECT_TRUE(zone["fit"].toObject().contains("ellipticity"));
  }

  const QJsonObject ignored = json_of(run_index(run));
  ASSERT_FALSE(ignored["candidates"].toArray().isEmpty());
  // Read from the first candidate and not from the top level, because this run need not be
  // accepted and would then have no "fit" there.
  const QJsonObject plain_fit = ignored["candidates"].toArray().first()["fit"].toObject();
  EXPECT_FALSE(plain_fit.contains("ellipticity"));
  EXPECT_FALSE(plain_fit.contains("ellipse_angle_deg"));
  // Holding the distortion must at least halve the residual: 0.4 px passes against 0.9 px without
  // it, but not against 0.7 px.
  EXPECT_LT(fit["residual_px"].toDouble(), 0.5 * plain_fit["residual_px"].toDouble());
}

// The mean grey of a saved picture: 255 is all white.
double mean_grey(const QString& path) {
  // In the grey format red, green and blue are equal, so qGray gives back the stored value. A file
  // that cannot be read gives an image with no pixels; the result is then 0 / 0, not a number, and
  // the comparisons in the test fail too.
  const QImage image = QImage(path).convertToFormat(QImage::Format_Grayscale8);
  EXPECT_FALSE(image.isNull());
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      sum += qGray(image.pixel(x, y));
    }
  }
  return sum / (static_cast<double>(image.width()) * image.height());
}

TEST_F(Image_Tools, PatternToolSavesTheRecordingUnderTheSpots) {
  const QString plain = dir->filePath("plain.png");
  const QString under = dir->filePath("under.png");
  // Both pictures share these options, so the recording drawn underneath is what sets them apart.
  // The low resolution leaves few pixels for the loop in mean_grey.
  const std::vector<std::string> pattern = joined(fcc_options, {"--zone", "1,1,0", "--dpi", "50"});
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_pattern_cli(joined(pattern, {"--output", plain.toStdString()}), out, err), 0)
      << err.str();
  ASSERT_EQ(run_pattern_cli(joined(pattern, {"--output", under.toStdString(), "--image", dm4_path,
                                             "--rotation", "23", "--display", "gamma"}),
                            out, err),
            0)
      << err.str();
  // The recording's dark background fills the plot under the spots.
  EXPECT_GT(mean_grey(plain), 200);
  // With a plain picture at a mean of 240, the one over the recording must lie below 190.
  EXPECT_LT(mean_grey(under), mean_grey(plain) - 50);

  // A stream of its own, so the search for "--image" sees only this run's message and nothing left
  // from the runs before.
  std::ostringstream refused;
  EXPECT_EQ(run_pattern_cli(joined(pattern, {"--rotation", "10"}), out, refused), 2);
  EXPECT_NE(refused.str().find("--image"), std::string::npos) << refused.str();
}

}  // namespace
}  // namespace orlenta
