// orlenta-pattern with the crystal tilted and Kikuchi lines: the JSON fields and the image.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>

#include "cli_json.h"
#include "cli_run.h"

namespace orlenta {
namespace {

using test::json_output;
using test::run_pattern;
using test::with;

const std::vector<std::string> cubic_001{"--system", "cubic", "--a",       "0.4",
                                         "--zone",   "0,0,1", "--voltage", "200"};

TEST(Pattern_Kikuchi_Cli, WithoutTheOptionsTheJsonHasNoNewField) {
  const QJsonObject json = json_output(run_pattern(cubic_001));
  EXPECT_FALSE(json.contains("kikuchi"));
  EXPECT_FALSE(json.contains("tilt_deg"));
  // A tilt of zero is no tilt.
  EXPECT_EQ(run_pattern(with(cubic_001, {"--tilt", "0,0"})).out, run_pattern(cubic_001).out);
}

// (1 0 0) under a turn of 1 degree about y: its lines are vertical, at x = -L tan 1 deg +- R_g / 2
// with R_g = lambda L / a, each running across the whole plot.
TEST(Pattern_Kikuchi_Cli, PairOf100MovesWithTheTilt) {
  const QJsonObject json =
      json_output(run_pattern(with(cubic_001, {"--tilt", "0,1", "--kikuchi", "on"})));
  EXPECT_EQ(json["tilt_deg"].toArray()[1].toDouble(), 1.0);
  const double lambda = json["wavelength_nm"].toDouble();
  const double lo = json["range_mm"].toArray()[0].toDouble();
  const double hi = json["range_mm"].toArray()[1].toDouble();
  const double trace = -1000 * std::tan(std::numbers::pi / 180);
  const double r_g = lambda * 1000 / 0.4;
  bool found = false;
  for (const QJsonValue& value : json["kikuchi"].toArray()) {
    const QJsonObject pair = value.toObject();
    const QJsonArray lines = pair["lines_mm"].toArray();
    ASSERT_EQ(lines.size(), 2);
    for (const QJsonValue& line : lines) {
      for (const QJsonValue& coordinate : line.toArray()) {
        EXPECT_GE(coordinate.toDouble(), lo - 1e-9);
        EXPECT_LE(coordinate.toDouble(), hi + 1e-9);
      }
    }
    if (pair["h"].toInt() == 1 && pair["k"].toInt() == 0 && pair["l"].toInt() == 0) {
      found = true;
      std::vector<double> xs;
      for (const QJsonValue& line : lines) {
        const QJsonArray ends = line.toArray();
        EXPECT_NEAR(ends[0].toDouble(), ends[2].toDouble(), 1e-9);
        EXPECT_NEAR(std::fabs(ends[3].toDouble() - ends[1].toDouble()), hi - lo, 1e-9);
        xs.push_back(ends[0].toDouble());
      }
      EXPECT_NEAR(xs[0], trace - r_g / 2, 1e-9);
      EXPECT_NEAR(xs[1], trace + r_g / 2, 1e-9);
    }
  }
  EXPECT_TRUE(found);
}

// The lines are painted into the image, which keeps its size and crop.
TEST(Pattern_Kikuchi_Cli, ImageShowsTheLines) {
  QTemporaryDir dir;
  const QString off = dir.filePath("off.png");
  const QString on = dir.filePath("on.png");
  ASSERT_EQ(
      run_pattern(with(cubic_001, {"--output", off.toStdString(), "--dpi", "72", "--tilt", "1,2"}))
          .status,
      0);
  ASSERT_EQ(run_pattern(with(cubic_001, {"--output", on.toStdString(), "--dpi", "72", "--kikuchi",
                                         "on", "--tilt", "1,2"}))
                .status,
            0);
  const QImage plain(off);
  const QImage lined(on);
  ASSERT_EQ(plain.size(), lined.size());
  EXPECT_NE(plain, lined);
}

// With a structure only its strong reflections give lines: silicon's (0 0 2), allowed by the
// face centring but absent by the diamond glide, has none; the bare face-centred cell has one.
TEST(Pattern_Kikuchi_Cli, StructureKeepsTheStrongReflections) {
  const auto has_002 = [](const QJsonObject& json) {
    for (const QJsonValue& value : json["kikuchi"].toArray()) {
      const QJsonObject pair = value.toObject();
      if (pair["h"].toInt() == 0 && pair["k"].toInt() == 0 && pair["l"].toInt() == 2) {
        return true;
      }
    }
    return false;
  };
  const std::vector<std::string> common{"--zone", "1,1,0", "--tilt", "0.5,0.5", "--kikuchi", "on"};
  const QJsonObject silicon =
      json_output(run_pattern(with({"--cif", ORLENTA_STRUCTURE_DATA "/si.cif"}, common)));
  const QJsonObject bare = json_output(
      run_pattern(with({"--system", "cubic", "--lattice", "F", "--a", "0.5431"}, common)));
  EXPECT_FALSE(silicon["kikuchi"].toArray().isEmpty());
  EXPECT_FALSE(has_002(silicon));
  EXPECT_TRUE(has_002(bare));
}

}  // namespace
}  // namespace orlenta
