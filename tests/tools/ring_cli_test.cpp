/*
 * Checks the calibration that the index command makes from a ring pattern. Three images are drawn
 * once for the whole suite, with gold rings, tungsten rings and no rings, and the tests only read
 * them. The drawn scale, centre and ellipse are known, so the JSON answer can be compared with
 * them. The tests go from a match on the right crystal, through crystals that do not fit, to
 * command lines that are refused.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "approx.h"
#include "cli_run.h"
#include "gold_cif.h"
#include "image/tiff_io.h"
#include "synthetic_pattern.h"
#include "synthetic_rings.h"

namespace orlenta {
namespace {

using test::near;
using test::run_index;

// The scale the images are drawn at, which the calibration has to recover. A ring of spacing d
// gets the radius 1 / (d * true_scale) in pixels.
constexpr double true_scale = 0.028;  // nm^-1 per px

std::string write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  return path.toStdString();
}

std::string write_scene(const QTemporaryDir& dir, const QString& name,
                        const test::Ring_Scene& scene) {
  const Pattern_Image image = test::draw_ring_scene(scene);
  const std::vector<std::byte> pixels = uint16_pixels(image);
  const std::vector<std::byte> file =
      write_tiff({image.width(), image.height(), Pixel_Type::uint16, pixels}).value();
  return write_file(
      dir, name,
      QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. After a failed run whose
// output is no JSON, the object is empty and the caller's own checks fail as well.
QJsonObject json_of(const test::Cli_Run& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

class Ring_Cli : public ::testing::Test {
 protected:
  // Runs once before the first test. The folder has to exist before any file is written, and the
  // paths are empty until this has run.
  static void SetUpTestSuite() {
    dir = std::make_unique<QTemporaryDir>();
    cif_path = write_file(*dir, "gold.cif", test::gold_cif);
    // The centre is 2.4 and 9.2 px away from the middle of the image at 320, and the rings are
    // slightly elliptical, so a fit that assumes a centred circle would miss the values tested.
    test::Ring_Scene gold;
    gold.width_px = gold.height_px = 640;
    gold.centre_x_px = 322.4;
    gold.centre_y_px = 310.8;
    gold.ellipticity = 0.02;
    gold.major_axis_deg = 65;
    gold.rings = test::gold_rings(true_scale, 440, 3000);
    gold_path = write_scene(*dir, "gold.tif", gold);
    // Copies the gold scene, so the centre and the ellipse stay the same and only the rings
    // differ.
    test::Ring_Scene tungsten = gold;
    tungsten.rings.clear();
    // A body-centred cubic lattice reflects where n = h^2 + k^2 + l^2 is even. With a = 0.3165 nm,
    // n = 2 gives a radius of sqrt(2) / 0.3165 / 0.028 = 159.6 px. The rings of n = 10 and 12, at
    // 356.8 and 390.9 px, cross just the corners of the image.
    for (int n = 2; n <= 12; n += 2) {
      tungsten.rings.push_back({std::sqrt(static_cast<double>(n)) / 0.3165 / true_scale, 2500});
    }
    tungsten_path = write_scene(*dir, "tungsten.tif", tungsten);
    test::Ring_Scene blank = gold;
    blank.rings.clear();
    blank_path = write_scene(*dir, "blank.tif", blank);
  }
  // Removes the folder with its files when the suite ends, rather than at static destruction.
  static void TearDownTestSuite() { dir.reset(); }

  static inline std::unique_ptr<QTemporaryDir> dir;
  static inline std::string cif_path;
  static inline std::string gold_path;
  static inline std::string tungsten_path;
  static inline std::string blank_path;
};

// The scale, centre and camera length of the gold standard; the rings named and placed.
TEST_F(Ring_Cli, CalibratesOnAGoldStandard) {
  // No scale is given, so it has to come from the rings alone. The pixel size and the voltage are
  // there for the camera length, which comes to about 427 mm, or 0.427 m.
  const QJsonObject answer = json_of(run_index({"--image", gold_path, "--rings", "--cif", cif_path,
                                                "--pixel-size", "0.03", "--voltage", "200"}));
  EXPECT_EQ(answer["match"].toString(), "confident");
  const QJsonObject calibration = answer["calibration"].toObject();
  EXPECT_TRUE(near(calibration["scale_nm_inv_per_px"].toDouble(), true_scale, 0.003));
  const QJsonArray centre = calibration["centre_px"].toArray();
  EXPECT_TRUE(near(centre[0].toDouble(), 322.4, 0.0, 0.5));
  EXPECT_TRUE(near(centre[1].toDouble(), 310.8, 0.0, 0.5));
  EXPECT_TRUE(near(calibration["ellipticity"].toDouble(), 0.02, 0.0, 0.002));
  EXPECT_TRUE(near(calibration["ellipse_angle_deg"].toDouble(), 65.0, 0.0, 3.0));
  // L = pixel / (lambda scale), lambda = 0.0025079 nm at 200 kV.
  EXPECT_TRUE(near(calibration["camera_length_m"].toDouble(),
                   0.03 / (0.00250793 * true_scale) / 1000.0, 0.004));

  const QJsonArray rings = answer["rings"].toArray();
  ASSERT_GE(rings.size(), 4);
  const QJsonObject first = rings[0].toObject();
  EXPECT_EQ(first["hkl"].toArray(), (QJsonArray{1, 1, 1}));
  EXPECT_EQ(first["phase"].toString(), "Gold");
  // The spacing has to equal a / sqrt(3) of the cell to 1e-9, while q is held only to the
  // tolerance used for the scale.
  EXPECT_TRUE(near(first["d_nm"].toDouble(), test::gold_a_nm / std::sqrt(3.0), 1e-9));
  EXPECT_TRUE(near(first["q_nm_inv"].toDouble(), std::sqrt(3.0) / test::gold_a_nm, 0.003));
  EXPECT_EQ(rings[1].toObject()["hkl"].toArray(), (QJsonArray{2, 0, 0}));

  const QJsonObject profile = answer["profile"].toObject();
  // The three arrays run in parallel: one index means the same radius in each.
  EXPECT_EQ(profile["q_nm_inv"].toArray().size(), profile["intensity"].toArray().size());
  EXPECT_EQ(profile["background"].toArray().size(), profile["intensity"].toArray().size());
}

// The typed lattice gives the same rings, by the centring alone, and a scale given is only
// where the search starts.
TEST_F(Ring_Cli, CalibratesOnATypedLatticeFromAStartingScale) {
  // The start of 0.029 is about 3.6 % above the true 0.028, and the answer must move back to the
  // true value.
  const QJsonObject answer =
      json_of(run_index({"--image", gold_path, "--rings", "--system", "cubic", "--lattice", "F",
                         "--a", "0.40782", "--scale", "0.029"}));
  EXPECT_EQ(answer["match"].toString(), "confident");
  EXPECT_TRUE(
      near(answer["calibration"].toObject()["scale_nm_inv_per_px"].toDouble(), true_scale, 0.003));
  // Without a pixel size and a voltage there is nothing to compute a camera length from, so the
  // key is absent.
  EXPECT_FALSE(answer["calibration"].toObject().contains("camera_length_m"));
}

// A lattice constant 23 % off cannot be laid on the gold rings near the scale given.
TEST_F(Ring_Cli, AWrongCrystalNearTheGivenScaleGivesNoConfidentMatch) {
  // The scale is what rules this crystal out. All face-centred cubic lattices share the same
  // ratios of ring radii, so a = 0.5 would fit equally well at a scale of 0.028 * 0.40782 / 0.5 =
  // 0.0228.
  const QJsonObject answer =
      json_of(run_index({"--image", gold_path, "--rings", "--system", "cubic", "--lattice", "F",
                         "--a", "0.5", "--scale", "0.028"}));
  EXPECT_EQ(answer["match"].toString(), "no confident match");
  EXPECT_FALSE(answer.contains("calibration"));
}

// Rings gold cannot explain: no calibration, and the standard error says why.
TEST_F(Ring_Cli, OtherRingsGiveNoConfidentMatch) {
  // With no scale given, only the ratios of the radii can tell the crystals apart. The second ring
  // over the first is sqrt(4 / 2) = 1.41 here, but sqrt(4 / 3) = 1.15 for gold.
  const test::Cli_Run run = run_index({"--image", tungsten_path, "--rings", "--cif", cif_path});
  const QJsonObject answer = json_of(run);
  EXPECT_EQ(answer["match"].toString(), "no confident match");
  EXPECT_FALSE(answer.contains("calibration"));
  EXPECT_FALSE(answer["doubt"].toString().isEmpty());
  // The measured profile is still reported, so the user can look at the rings that did not fit.
  EXPECT_TRUE(answer["profile"].toObject().contains("radius_px"));
  EXPECT_NE(run.err.find("no confident match"), std::string::npos);
}

TEST_F(Ring_Cli, RefusesWithStatusTwo) {
  // No image, an image without rings, and two options that do not go with --rings. A blank image
  // ends with status 2, while rings of another crystal end with status 0 and a doubt.
  const std::vector<std::vector<std::string>> refused = {
      {"--rings", "--cif", cif_path},
      {"--image", blank_path, "--rings", "--cif", cif_path},
      {"--image", gold_path, "--rings", "--describe"},
      {"--image", gold_path, "--rings", "--format", "csv"},
  };
  for (const std::vector<std::string>& arguments : refused) {
    const test::Cli_Run run = run_index(arguments);
    EXPECT_EQ(run.status, 2) << arguments.size() << ": " << run.out;
    EXPECT_FALSE(run.err.empty());
  }
}

}  // namespace
}  // namespace orlenta
