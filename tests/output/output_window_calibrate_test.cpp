/*
 * Draws diffraction recordings of known scale, centre and ellipticity, opens them in the output
 * window and checks that calibrating on gold's rings finds those numbers again. The path under
 * test runs from an opened image through the Calibrate button to the image's calibration, the
 * rings drawn over it, the readout, the profile window and a profile kept in a JSON file. A kept
 * profile is then laid on later images, and the profile plot is saved in four formats. An image
 * has to be open before calibrating, and dialog answers are set before the click that asks for
 * them. Each test keeps its profiles in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "approx.h"
#include "dm_writer.h"
#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "figure/figure_renderer.h"
#include "figure/figure_resolution.h"
#include "figure/save_ring_profile.h"
#include "gold_cif.h"
#include "image/tiff_io.h"
#include "output/calibration_profiles.h"
#include "output/figure_canvas.h"
#include "output/output_window.h"
#include "output/ring_profile_window.h"
#include "pattern_indexing/zone_simulation.h"
#include "session/state_computation.h"
#include "structure/read_cif.h"
#include "structure_state.h"
#include "synthetic_pattern.h"
#include "synthetic_rings.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::near;

// The recorded gold standard: 512 pixels a side at 0.04 nm^-1 per pixel, the rings 2 % elliptic
// with the major axis at 30 degrees, the centre off the middle, on a detector of 14 um pixels.
constexpr double true_scale = 0.04;
constexpr double true_ellipticity = 0.02;
constexpr double true_axis_deg = 30.0;
// The centre lies some pixels off the middle, 256, so a fit that merely kept the middle would miss
// the half pixel allowed below.
constexpr double true_centre_x = 251.3;
constexpr double true_centre_y = 258.7;
// Enters the DM4 file and the expected camera length only; the ring scene itself is laid out in
// pixels.
constexpr double pixel_um = 14.0;
constexpr int side = 512;

test::Ring_Scene gold_scene() {
  test::Ring_Scene scene;
  scene.width_px = scene.height_px = side;
  scene.centre_x_px = true_centre_x;
  scene.centre_y_px = true_centre_y;
  scene.ellipticity = true_ellipticity;
  scene.major_axis_deg = true_axis_deg;
  scene.halo_length_px = 70;
  // A fixed seed makes the drawing repeatable, so the tolerances below meet the same image in each
  // run.
  scene.seed = 17;
  scene.rings = test::gold_rings(true_scale, 250, 3000);
  return scene;
}

QString write_file(const QTemporaryDir& dir, const QString& name,
                   const Result<std::vector<std::byte>>& bytes) {
  // EXPECT is used because an ASSERT needs a function that returns nothing, and this one returns
  // the path.
  EXPECT_TRUE(bytes.ok()) << bytes.error();
  const QString path = dir.filePath(name);
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<qint64>(bytes->size()));
  // The file is closed as `out` goes out of scope, so its bytes are on disk before a caller opens
  // the path.
  return path;
}

// A DM4 that states its detector's pixel size, and a TIFF that states nothing.
QString write_dm4(const QTemporaryDir& dir, const QString& name, const Pattern_Image& image) {
  const std::vector<std::byte> pixels = uint16_pixels(image);
  return write_file(dir, name,
                    write_dm({image.width(), image.height(), Pixel_Type::uint16, pixels,
                              Pixel_Calibration{pixel_um, pixel_um, "\u00b5m"}},
                             {Dm_Version::dm4}));
}
QString write_tif(const QTemporaryDir& dir, const QString& name, const Pattern_Image& image) {
  const std::vector<std::byte> pixels = uint16_pixels(image);
  return write_file(dir, name,
                    write_tiff({image.width(), image.height(), Pixel_Type::uint16, pixels}));
}

// Gold from its CIF at 200 kV and a camera constant of 0.3 m, along [0 0 1].
class Calibrate_Window_Test : public ::testing::Test {
 protected:
  // The image is drawn once for a suite and its files are only read by the tests. The suites
  // derived from this class run this again and set the same static pointers anew, which works
  // because one suite is torn down before the next is set up.
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    const Pattern_Image image = test::draw_ring_scene(gold_scene());
    gold_dm4 = new QString(write_dm4(*dir, "gold.dm4", image));
    gold_tif = new QString(write_tif(*dir, "gold.tif", image));
  }
  static void TearDownTestSuite() {
    delete gold_tif;
    delete gold_dm4;
    // Deleting the folder object also removes the two image files in it.
    delete dir;
  }

  void SetUp() override {
    state = test::state_for(gold, {0, 0, 1}, 5);
    // 0.3 m is the 300 mm that shows up later in the suggested profile name.
    state.cameraC = state.cameraC_last = Number::floating(0.3);
    result = compute_pattern(state).result;
    window = std::make_unique<Output_Window>(state, result, dialogs, zone_dialogs, &gold);
    // Points the window at this test's own folder, so that no test reads or writes a user's
    // profiles or those of another test.
    window->set_profiles_path(profiles.filePath("profiles.json"));
  }

  void open(const QString& path) {
    dialogs.open_answer = path;
    QTest::mouseClick(button("image_button"), Qt::LeftButton);
    // The assertion leaves this helper only, so a test goes on after a failed opening.
    ASSERT_TRUE(window->recorded().has_value());
  }
  QPushButton* button(const char* name) const {
    auto* found = window->findChild<QPushButton*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void calibrate() const { QTest::mouseClick(button("calibrate_button"), Qt::LeftButton); }
  // The readout's whole text: its tip once the line is cut short, else the line unwrapped.
  QString readout() const {
    const auto* label = window->findChild<QLabel*>("readout_label");
    // The line breaks are put in to fit the label; turning them back into blanks lets the tests
    // search for phrases that may be split across lines.
    return label->toolTip().isEmpty() ? QString(label->text()).replace('\n', ' ')
                                      : label->toolTip();
  }
  QString profiles_path() const { return window->profiles_path(); }

  // These belong to the suite, not to one test; the members further down are made anew for each
  // test.
  static inline QTemporaryDir* dir = nullptr;
  static inline QString* gold_dm4 = nullptr;
  static inline QString* gold_tif = nullptr;

  Crystal_Structure gold = read_cif_text(test::gold_cif).value();
  QTemporaryDir profiles;
  Parameter_State state;
  Diffraction_Result result;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  // Declared last so that it is destroyed first: the window is given the address of `gold` and the
  // dialogs, which have to outlast it.
  std::unique_ptr<Output_Window> window;
};

TEST_F(Calibrate_Window_Test, StandsInFreeSpaceOnceAnImageIsOpen) {
  QWidget* controls = window->findChild<QWidget*>("calibration_controls");
  ASSERT_NE(controls, nullptr);
  // isVisibleTo tells whether the controls would be seen once the window is shown, so the window
  // itself need not be on screen.
  EXPECT_FALSE(controls->isVisibleTo(window.get()));
  open(*gold_dm4);
  ASSERT_TRUE(controls->isVisibleTo(window.get()));
  EXPECT_EQ(button("calibrate_button")->text(), "Calibrate");
  EXPECT_EQ(button("calibration_profile_button")->text(), "Profile ...");
  EXPECT_TRUE(window->rect().contains(controls->geometry()));
  // Clear of everything the figure draws and of every other widget but the canvas.
  const auto* canvas = window->findChild<Figure_Canvas*>("canvas");
  // The drawn bounds are in the canvas's pixels and are rounded outwards; the next line shifts
  // them by the canvas's position into window coordinates.
  const QRect drawn = drawn_bounds(window->figure(), screen_pixels_per_inch).toAlignedRect();
  EXPECT_FALSE(drawn.translated(canvas->pos()).intersects(controls->geometry()));
  // Only direct children are visited, since their geometry is in the same coordinates as that of
  // the controls.
  for (const QObject* child : window->children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && widget != controls && widget != canvas && widget->isVisibleTo(window.get())) {
      EXPECT_FALSE(widget->geometry().intersects(controls->geometry()))
          << widget->objectName().toStdString();
    }
  }
}

// The image point on the ring of true radius rho at `turn` degrees from the major axis.
Pixel_Point on_true_ring(double rho, double turn_deg) {
  // The two half axes are rho * sqrt(1.02) and rho / sqrt(1.02). Their ratio is 1.02 and their
  // product stays rho squared: a ring of true radius 100 has half axes of about 101.0 and 99.0.
  // The last step turns the point from the ellipse's axes into the image's.
  const double axis = true_axis_deg * std::numbers::pi / 180;
  const double t = turn_deg * std::numbers::pi / 180;
  const double along = rho * std::sqrt(1 + true_ellipticity) * std::cos(t);
  const double across = rho / std::sqrt(1 + true_ellipticity) * std::sin(t);
  return {true_centre_x + along * std::cos(axis) - across * std::sin(axis),
          true_centre_y + along * std::sin(axis) + across * std::cos(axis)};
}

TEST_F(Calibrate_Window_Test, LaysTheFitOnTheImageDrawsItsRingsAndStatesIt) {
  open(*gold_dm4);
  // A copy, since calibrating changes the calibration it is compared with.
  const Detector_Calibration before = window->recorded()->calibration;
  calibrate();
  EXPECT_EQ(dialogs.errors(), 0);
  ASSERT_EQ(dialogs.text_requests.size(), 1U);
  EXPECT_EQ(dialogs.text_requests[0].initial, "200 kV, 300 mm");

  const Recorded_Pattern& recorded = *window->recorded();
  const Detector_Calibration& c = recorded.calibration;
  EXPECT_TRUE(near(c.scale_nm_inv_per_px, true_scale, 0.003));
  EXPECT_NEAR(c.centre_x_px, true_centre_x, 0.5);
  EXPECT_NEAR(c.centre_y_px, true_centre_y, 0.5);
  // Rings fix the scale and the centre but say nothing of how the pattern is turned, so the
  // rotation must come through unchanged.
  EXPECT_EQ(c.rotation_deg, before.rotation_deg);
  ASSERT_TRUE(recorded.profile.has_value());
  EXPECT_NEAR(recorded.profile->ellipticity, true_ellipticity, 0.002);
  EXPECT_TRUE(recorded.scale_known());

  // The rings are drawn over the image where it shows them, and not between them: the figure's
  // underlay painted alone, the fitted rings' blue told from the image's greys.
  ASSERT_TRUE(window->figure().underlay.has_value());
  EXPECT_GE(window->figure().underlay->rings.radii_px.size(), 4U);
  // Only the range and the underlay are taken over, so that the pattern's own spots and labels can
  // neither hide a ring nor be mistaken for one.
  Figure bare;
  bare.range = window->figure().range;
  bare.underlay = window->figure().underlay;
  const Figure_Layout layout = figure_layout(bare, screen_pixels_per_inch);
  QImage picture(static_cast<int>(bare.width_in * screen_pixels_per_inch),
                 static_cast<int>(bare.height_in * screen_pixels_per_inch), QImage::Format_RGB32);
  QPainter painter(&picture);
  paint_figure(painter, bare, screen_pixels_per_inch);
  // Painting has to be finished before the picture's pixels are read.
  painter.end();
  // Takes an image pixel to millimetres on the figure and on to a pixel of the picture, then looks
  // at the 3 by 3 pixels there, because rounding can miss a thin line by one. Blue minus red is 0
  // for a grey of whatever brightness, so only a coloured line gets past 120.
  const auto blue_near = [&](const Pixel_Point& p) {
    const Reciprocal_Point mm = underlay_position_mm(*bare.underlay, p);
    const QPoint at = layout.to_device(mm.x_nm_inv, mm.y_nm_inv).toPoint();
    // The lowest difference possible, so the first pixel looked at replaces it.
    int bluest = -255;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const QColor colour = picture.pixelColor(at + QPoint(dx, dy));
        bluest = std::max(bluest, colour.blue() - colour.red());
      }
    }
    return bluest > 120;
  };
  // A ring's radius in pixels is sqrt(h*h + k*k + l*l) / a divided by the scale. With gold's a
  // near 0.408 nm, (1 1 1) comes to about 106 pixels and (2 2 0) to about 173.
  const double rho_111 = std::sqrt(3.0) / test::gold_a_nm / true_scale;
  const double rho_220 = std::sqrt(8.0) / test::gold_a_nm / true_scale;
  for (const double turn : {0.0, 80.0, 160.0, 250.0}) {
    EXPECT_TRUE(blue_near(on_true_ring(rho_111, turn))) << turn;
    EXPECT_TRUE(blue_near(on_true_ring(rho_220, turn))) << turn;
    // Halfway between the two is about 140 pixels. The (2 0 0) ring lies in the gap too, at about
    // 123, and is still far enough away not to be hit.
    EXPECT_FALSE(blue_near(on_true_ring(0.5 * (rho_111 + rho_220), turn))) << turn;
  }

  // The readout states the calibration, with the camera length of the 14 um pixels at 200 kV.
  const QString text = readout();
  EXPECT_TRUE(text.startsWith("Calibrated \"200 kV, 300 mm\" on Gold (")) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::number(c.scale_nm_inv_per_px, 'g', 5) + " nm\u207b\u00b9/px"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("ellipticity ")) << text.toStdString();
  // The wavelength is worked out here from the physical constants, with the relativistic
  // correction, so the readout is not compared with the program's own formula. At 200 kV it is
  // about 0.00251 nm.
  constexpr double h = 6.62607015e-34, m = 9.1093837015e-31, e = 1.602176634e-19,
                   light = 299792458.0;
  const double volts = 200e3;
  const double lambda_nm =
      h / std::sqrt(2 * m * e * volts * (1 + e * volts / (2 * m * light * light))) * 1e9;
  // A pixel's size over the camera length equals the wavelength times the scale. For 0.014 mm and
  // 0.04 per nm that gives about 140 mm, or 0.14 m. The fitted scale is used, not the true one,
  // because four digits of the text have to agree.
  const double length_m = pixel_um * 1e-3 / (lambda_nm * c.scale_nm_inv_per_px) / 1000;
  EXPECT_TRUE(text.contains(QString::asprintf("camera length %.4g m", length_m)))
      << text.toStdString();
}

TEST_F(Calibrate_Window_Test, ThePlotShowsTheProfileAgainstQWithTheStandardsRings) {
  open(*gold_dm4);
  calibrate();
  const Ring_Profile_Window* plot_window = window->ring_profile_window();
  ASSERT_NE(plot_window, nullptr);
  EXPECT_TRUE(plot_window->isVisible());
  const Ring_Profile_Plot& plot = plot_window->plot();
  EXPECT_EQ(plot.title, "Gold, 200 kV, 300 mm");
  // These are gold's four innermost rings; each must be marked on the plot and also counted as
  // found in the profile.
  for (const char* label : {"(1 1 1)", "(2 0 0)", "(2 2 0)", "(3 1 1)"}) {
    const auto mark = std::find_if(plot.marks.begin(), plot.marks.end(),
                                   [label](const Profile_Mark& m) { return m.label == label; });
    ASSERT_NE(mark, plot.marks.end()) << label;
    EXPECT_TRUE(mark->found) << label;
  }
  // The profile's tallest point near (1 1 1) lies at its q, sqrt(3) / a.
  const double q_111 = std::sqrt(3.0) / test::gold_a_nm;
  ASSERT_EQ(plot.q_nm_inv.size(), plot.intensity.size());
  // Index 0 doubles as "none yet". The search keeps within 5 % of q_111, about 4.04 to 4.46 per
  // nm, which leaves out the (2 0 0) ring near 4.90.
  std::size_t top = 0;
  for (std::size_t i = 0; i < plot.q_nm_inv.size(); ++i) {
    const double q = plot.q_nm_inv[i];
    if (std::abs(q - q_111) < 0.05 * q_111 &&
        (top == 0 || plot.intensity[i] > plot.intensity[top])) {
      top = i;
    }
  }
  EXPECT_TRUE(near(plot.q_nm_inv[top], q_111, 0.01)) << plot.q_nm_inv[top];
  // The plot's axis must begin below the first ring, or its peak would be cut off.
  EXPECT_LT(plot.q_lo, q_111);
}

TEST_F(Calibrate_Window_Test, AKeptProfileCalibratesALaterImage) {
  open(*gold_dm4);
  // The blanks around the name are there to be trimmed: the file must hold it without them.
  dialogs.text_answer = "  Gold, 200 kV  ";
  calibrate();
  const double fitted = window->recorded()->calibration.scale_nm_inv_per_px;
  const Profile_File kept = read_profiles(profiles_path());
  ASSERT_EQ(kept.profiles.size(), 1U);
  EXPECT_EQ(kept.profiles[0].name, "Gold, 200 kV");
  // Compared exactly: the scale has to come back from the JSON text as the very same number.
  EXPECT_EQ(kept.profiles[0].scale_nm_inv_per_px, fitted);
  EXPECT_EQ(kept.profiles[0].accvolt_kv, 200.0);
  EXPECT_TRUE(kept.problem.empty());
  // Calibrating again under the same name keeps one profile of that name.
  calibrate();
  EXPECT_EQ(read_profiles(profiles_path()).profiles.size(), 1U);

  // A TIFF states no scale: the profile chosen gives it.
  open(*gold_tif);
  EXPECT_FALSE(window->recorded()->scale_known());
  // The answer is an index into the items offered, here the one profile kept above.
  dialogs.choice_answer = 0;
  QTest::mouseClick(button("calibration_profile_button"), Qt::LeftButton);
  ASSERT_EQ(dialogs.choice_requests.size(), 1U);
  EXPECT_EQ(dialogs.choice_requests[0].items, QStringList{"Gold, 200 kV"});
  EXPECT_EQ(window->recorded()->calibration.scale_nm_inv_per_px, fitted);
  EXPECT_TRUE(window->recorded()->scale_known());
  // The figure's underlay carries a calibration of its own, which must follow that of the
  // recording.
  EXPECT_EQ(window->figure().underlay->calibration.scale_nm_inv_per_px, fitted);
  EXPECT_TRUE(readout().startsWith("Profile \"Gold, 200 kV\": ")) << readout().toStdString();
}

// Gold along [1 1 0] recorded at the standard's camera length through the same lenses: the
// spots 2 % elliptic at 30 degrees about the true centre, turned by 17 degrees, with noise.
Synthetic_Setup distorted_spots_setup() {
  Synthetic_Setup setup;
  setup.width_px = setup.height_px = side;
  // Centre and rotation differ from those of the ring recording, so a centre carried over from the
  // profile could not pass for a fitted one.
  setup.truth = {248.6, 262.3, 17.0, true_scale, false};
  setup.ellipticity = true_ellipticity;
  setup.major_axis_deg = true_axis_deg;
  setup.seed = 23;
  return setup;
}

// The recorded pixel of a reciprocal point of the spot recording, computed here.
Pixel_Point recorded_spot(const Synthetic_Setup& setup, const Reciprocal_Point& g) {
  // The order matters: the point is first turned and scaled to pixels, then stretched along the
  // axis. The distortion is fixed to the image, not to the crystal, so it has to act after the
  // pattern's rotation.
  const double r = setup.truth.rotation_deg * std::numbers::pi / 180;
  const double dx = (std::cos(r) * g.x_nm_inv - std::sin(r) * g.y_nm_inv) / true_scale;
  // The sign is turned because image rows count downwards while y in reciprocal space points up.
  const double dy = -(std::sin(r) * g.x_nm_inv + std::cos(r) * g.y_nm_inv) / true_scale;
  const double axis = true_axis_deg * std::numbers::pi / 180;
  // The offset is split along and across the major axis and stretched by the same two factors as
  // the rings in on_true_ring.
  const double along =
      (dx * std::cos(axis) + dy * std::sin(axis)) * std::sqrt(1 + true_ellipticity);
  const double across =
      (-dx * std::sin(axis) + dy * std::cos(axis)) / std::sqrt(1 + true_ellipticity);
  return {setup.truth.centre_x_px + along * std::cos(axis) - across * std::sin(axis),
          setup.truth.centre_y_px + along * std::sin(axis) + across * std::cos(axis)};
}

// The profile calibrated on the gold rings, laid on the spot recording, gives its distortion
// too: Auto fits the true centre and scale with it held fixed, and the underlay puts every
// recorded spot at its true distance from the direct beam.
TEST_F(Calibrate_Window_Test, AProfileTakesItsDistortionOutOfALaterSpotRecording) {
  open(*gold_dm4);
  dialogs.text_answer = "Gold, 200 kV";
  calibrate();
  // A copy is taken because the list read from the file is gone at the end of this statement. at()
  // throws on an empty list instead of reading past its end.
  const Calibration_Profile kept = read_profiles(profiles_path()).profiles.at(0);
  // The ellipticity may be off by 5 % of its value, so by 0.001. The angle is allowed 1 degree
  // outright.
  EXPECT_TRUE(near(kept.ellipticity, true_ellipticity, 0.05));
  EXPECT_TRUE(near(kept.ellipse_angle_deg, true_axis_deg, 0, 1.0));

  Indexing_Crystal fcc;
  fcc.cell = {0.40782, 0.40782, 0.40782, 90, 90, 90};
  fcc.system_no = system_code::cubic;
  fcc.bravais = lattice_code::face_centred;
  const Synthetic_Setup setup = distorted_spots_setup();
  const Result<Zone_Simulation> zone =
      simulate_zone(fcc, 200, Zone_Axis{1, 1, 0}, side * true_scale);
  ASSERT_TRUE(zone.ok()) << zone.error();
  // Written to this test's folder, as the suite's folder is shared by the other tests.
  const QString spots_tif =
      write_tif(profiles, "spots.tif", render_synthetic_pattern(zone->spots, setup));
  open(spots_tif);
  // The newly opened image has no distortion yet, so what is found below comes from the profile.
  EXPECT_TRUE(window->recorded()->calibration.distortion.none());
  dialogs.choice_answer = 0;
  QTest::mouseClick(button("calibration_profile_button"), Qt::LeftButton);
  // The pair is compared exactly, here and again after Auto: the fit may move centre and scale but
  // has to hand back the distortion untouched.
  const Elliptical_Distortion laid{kept.ellipticity, kept.ellipse_angle_deg};
  EXPECT_EQ(window->recorded()->calibration.distortion, laid);
  EXPECT_EQ(window->figure().underlay->calibration.distortion, laid);

  QTest::mouseClick(button("auto_index_button"), Qt::LeftButton);
  // The message is built only when the check fails, that is when there is a first box to quote.
  ASSERT_TRUE(dialogs.error_boxes.empty()) << dialogs.error_boxes[0].text.toStdString();
  EXPECT_FALSE(readout().startsWith("Not sure")) << readout().toStdString();
  const Detector_Calibration& fit = window->figure().underlay->calibration;
  EXPECT_EQ(fit.distortion, laid);
  EXPECT_LT(std::hypot(fit.centre_x_px - setup.truth.centre_x_px,
                       fit.centre_y_px - setup.truth.centre_y_px),
            1.0);
  EXPECT_TRUE(near(fit.scale_nm_inv_per_px, true_scale, 3e-3));
  // Prints the fit's errors for whoever runs the test; nothing depends on it.
  std::printf("profile %.3f %% at %.2f deg; Auto: scale off %.3f %%, centre off %.2f px\n",
              100 * kept.ellipticity, kept.ellipse_angle_deg,
              100 * (fit.scale_nm_inv_per_px / true_scale - 1),
              std::hypot(fit.centre_x_px - setup.truth.centre_x_px,
                         fit.centre_y_px - setup.truth.centre_y_px));
  // A spacing in 1/nm times this constant in nm mm is the distance on the figure in mm.
  const double lambda_l = window->figure().underlay->camera_constant_nm_mm;
  for (const Simulated_Spot& s : zone->spots) {
    const double g = std::hypot(s.g.x_nm_inv, s.g.y_nm_inv);
    // The direct beam is left out because its distance is 0 and a relative tolerance says nothing
    // there. The upper limit, 0.4 * 20.48 = 8.19 per nm, is about 205 pixels and keeps the spots
    // inside the image.
    if (g > 0 && g < 0.4 * side * true_scale) {
      const Reciprocal_Point mm =
          underlay_position_mm(*window->figure().underlay, recorded_spot(setup, s.g));
      EXPECT_TRUE(near(std::hypot(mm.x_nm_inv, mm.y_nm_inv), g * lambda_l, 3e-3));
    }
  }
}

// A profile that cannot be written is named in the readout; the calibration still holds.
TEST_F(Calibrate_Window_Test, AProfileThatCannotBeWrittenIsSaidSo) {
  {
    // An ordinary file stands where the path below needs a folder, so making that folder fails
    // whatever rights the test runs with.
    QFile blocker(profiles.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  window->set_profiles_path(profiles.filePath("blocker/profiles.json"));
  open(*gold_dm4);
  calibrate();
  EXPECT_TRUE(near(window->recorded()->calibration.scale_nm_inv_per_px, true_scale, 0.003));
  EXPECT_TRUE(readout().contains("; not kept: cannot make the folder of "))
      << readout().toStdString();
}

TEST_F(Calibrate_Window_Test, ProfileWithNoneKeptSaysSo) {
  open(*gold_tif);
  const double scale = window->recorded()->calibration.scale_nm_inv_per_px;
  QTest::mouseClick(button("calibration_profile_button"), Qt::LeftButton);
  // With nothing to choose from, no choice is asked for; the readout answers instead and the scale
  // stays.
  EXPECT_TRUE(dialogs.choice_requests.empty());
  EXPECT_TRUE(readout().startsWith("No calibration profile kept yet")) << readout().toStdString();
  EXPECT_EQ(window->recorded()->calibration.scale_nm_inv_per_px, scale);
}

// A file that is no profile list is set aside, not overwritten; entries that are no profile
// are written back as they stood.
struct Damaged_File_Row {
  const char* name;
  const char* text;
  // Whether the file is expected to move, bytes unchanged, to the same path with ".unreadable"
  // added.
  bool set_aside;
  int entries_after;  // in the file after Calibrate
};

class Damaged_Profiles_Test : public Calibrate_Window_Test,
                              public ::testing::WithParamInterface<Damaged_File_Row> {};

TEST_P(Damaged_Profiles_Test, LosesNothing) {
  const Damaged_File_Row& row = GetParam();
  {
    QFile file(profiles_path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(row.text);
  }
  open(*gold_dm4);
  calibrate();
  EXPECT_EQ(dialogs.errors(), 0);
  QFile file(profiles_path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Text that is not JSON parses to an empty document and so to an empty list, which the count
  // below then reports.
  const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object()["profiles"].toArray();
  EXPECT_EQ(list.size(), row.entries_after);
  EXPECT_EQ(list[0].toObject()["name"].toString().isEmpty(), false);
  QFile aside(profiles_path() + ".unreadable");
  EXPECT_EQ(aside.exists(), row.set_aside);
  if (row.set_aside) {
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // Compared byte for byte, so that a user could still repair the old list by hand.
    EXPECT_EQ(aside.readAll(), QByteArray(row.text));
  }
}

// The first text breaks off inside a string, and the second is valid JSON but no object with a
// list; both are set aside, leaving just the new profile. In the third only one entry lacks a
// scale, so the file stays in use: two old entries and the new one make 3.
const Damaged_File_Row damaged_rows[] = {
    {"NotJson", "{\"profiles\": [{\"name\": \"old\", \"scale", true, 1},
    {"NoList", "[1, 2, 3]", true, 1},
    {"AnEntryNoProfile",
     R"({"profiles": [{"name": "old", "scale_nm_inv_per_px": 0.05}, {"name": "odd"}]})", false, 3},
};
INSTANTIATE_TEST_SUITE_P(Files, Damaged_Profiles_Test, ::testing::ValuesIn(damaged_rows),
                         test::Row_Name{});

TEST_F(Calibrate_Window_Test, AnUnreadableProfileFileIsNamedNotChosenFrom) {
  {
    QFile file(profiles_path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x00\x01 no json");
  }
  open(*gold_tif);
  QTest::mouseClick(button("calibration_profile_button"), Qt::LeftButton);
  // No list is offered from such a file, and the readout gives another reason than it does when no
  // profile has been kept.
  EXPECT_TRUE(dialogs.choice_requests.empty());
  EXPECT_TRUE(readout().startsWith("No calibration profile: ")) << readout().toStdString();
  EXPECT_TRUE(readout().contains("is no list of calibration profiles")) << readout().toStdString();
}

// What is no recording of the standard gets no calibration: the readout says why, and the
// image, its calibration and the profiles stay as they were.
struct Refused_Row {
  const char* name;
  // Radii of the rings to draw, none for an image with only its background.
  std::vector<double> radii_px;
  const char* says;
};

class Refused_Calibration_Test : public Calibrate_Window_Test,
                                 public ::testing::WithParamInterface<Refused_Row> {};

TEST_P(Refused_Calibration_Test, LeavesTheImageAsItLies) {
  const Refused_Row& row = GetParam();
  test::Ring_Scene scene = gold_scene();
  // Only the rings are exchanged; centre, distortion, halo and noise stay those of the gold scene,
  // so a refusal is due to the rings.
  scene.rings.clear();
  for (const double radius : row.radii_px) {
    scene.rings.push_back({radius, 3000});
  }
  open(write_tif(profiles, "other.tif", test::draw_ring_scene(scene)));
  const Detector_Calibration before = window->recorded()->calibration;
  calibrate();
  EXPECT_EQ(dialogs.errors(), 0);
  // The name is asked for only once a fit has been accepted, so a refused image must not bring up
  // the dialog.
  EXPECT_TRUE(dialogs.text_requests.empty());
  EXPECT_TRUE(readout().startsWith(row.says)) << readout().toStdString();
  const Detector_Calibration& after = window->recorded()->calibration;
  EXPECT_EQ(after.scale_nm_inv_per_px, before.scale_nm_inv_per_px);
  EXPECT_EQ(after.centre_x_px, before.centre_x_px);
  EXPECT_EQ(after.centre_y_px, before.centre_y_px);
  EXPECT_FALSE(window->recorded()->profile.has_value());
  EXPECT_TRUE(window->figure().underlay->rings.radii_px.empty());
  EXPECT_EQ(window->ring_profile_window(), nullptr);
  // A refusal must not even create an empty list on disk.
  EXPECT_FALSE(QFile::exists(profiles_path()));
}

// In the second row the two smallest radii stand as 86 / 67 = 1.28, whereas gold's (1 1 1) and (2
// 0 0) stand as 1 to 2 / sqrt(3) = 1.155.
const Refused_Row refused_rows[] = {
    {"NoRings", {}, "Not sure: no rings"},
    {"UnrelatedRadii", {67.0, 86.0, 115.0, 131.0, 174.0, 201.0}, "Not sure: no confident match"},
};
INSTANTIATE_TEST_SUITE_P(Images, Refused_Calibration_Test, ::testing::ValuesIn(refused_rows),
                         test::Row_Name{});

// The profile window's Save button sits below the plot, clear of everything it paints.
TEST_F(Calibrate_Window_Test, TheProfileWindowsSaveButtonLiesBelowThePlot) {
  open(*gold_dm4);
  calibrate();
  Ring_Profile_Window* plot_window = window->ring_profile_window();
  ASSERT_NE(plot_window, nullptr);
  auto* save = plot_window->findChild<QPushButton*>("ring_profile_save_button");
  auto* canvas = plot_window->findChild<QWidget*>("ring_profile_canvas");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(save->text(), "Save ...");
  EXPECT_TRUE(save->isVisibleTo(plot_window));
  EXPECT_EQ(canvas->size(),
            QSize(static_cast<int>(ring_profile_width_in * screen_pixels_per_inch),
                  static_cast<int>(ring_profile_height_in * screen_pixels_per_inch)));
  // bottom() is the last row inside a rectangle, so a greater top already means that the two do
  // not overlap.
  EXPECT_GT(save->geometry().top(), canvas->geometry().bottom());
  EXPECT_TRUE(plot_window->rect().contains(save->geometry()));
  EXPECT_TRUE(plot_window->rect().contains(canvas->geometry()));

  // The canvas shows what the file holds at the screen's resolution.
  QTemporaryDir folder;
  const QString path = folder.filePath("profile.png");
  // Saved at the screen's resolution so that file and canvas have the same size in pixels and can
  // be compared one to one.
  ASSERT_TRUE(save_ring_profile(plot_window->plot(), path, screen_pixels_per_inch).ok);
  // Images of different formats do not compare equal, so both are brought to one. PNG loses
  // nothing, which is why equality can be asked for.
  EXPECT_EQ(canvas->grab().toImage().convertToFormat(QImage::Format_RGB32),
            QImage(path).convertToFormat(QImage::Format_RGB32));
}

// A number of the CSV as any reader parses it, in any locale.
double csv_number(const QByteArray& field) {
  // from_chars leaves the value alone when it fails, so an unreadable field comes back as NaN and
  // not as a plausible number.
  double value = std::nan("");
  const auto [end, error] =
      std::from_chars(field.constData(), field.constData() + field.size(), value);
  // The end is checked too: a field such as "1.5x" parses as 1.5 and would otherwise pass.
  EXPECT_TRUE(error == std::errc() && end == field.constData() + field.size())
      << field.toStdString();
  return value;
}

// NaN never equals itself, yet a NaN written and read back counts as the same number here.
bool same_number(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

struct Profile_File_Case {
  const char* name;
  const char* file;
  // Gets the bytes of the saved file and the plot they were saved from.
  std::function<void(const QByteArray&, const Ring_Profile_Plot&)> check;
};

// Where the profile runs inside the plot area, the saved picture has the profile's blue.
void expect_profile_painted(const QByteArray& bytes, const Ring_Profile_Plot& plot) {
  const QImage image = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(static_cast<int>(ring_profile_width_in * saved_dots_per_inch),
                                static_cast<int>(ring_profile_height_in * saved_dots_per_inch)));
  const Ring_Profile_Layout layout = ring_profile_layout(plot, saved_dots_per_inch);
  int checked = 0;
  // Every seventh sample is enough to follow the curve. Samples at or beyond the ends of the axis,
  // or without a finite intensity, have no place in the plot area and are skipped.
  for (std::size_t i = 0; i < plot.q_nm_inv.size(); i += 7) {
    if (plot.q_nm_inv[i] <= plot.q_lo || plot.q_nm_inv[i] >= plot.q_hi ||
        !std::isfinite(plot.intensity[i])) {
      continue;
    }
    const QPoint at = layout.at(plot.q_nm_inv[i], plot.intensity[i]).toPoint();
    int bluest = -255;
    // A square of 5 by 5 pixels allows for rounding and softened edges of the line. As with the
    // rings, blue minus red tells the curve from white, grey and black.
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const QColor colour = image.pixelColor(at + QPoint(dx, dy));
        bluest = std::max(bluest, colour.blue() - colour.red());
      }
    }
    EXPECT_GT(bluest, 100) << "q " << plot.q_nm_inv[i];
    ++checked;
  }
  // Without this count a plot whose samples were all skipped would pass unchecked.
  EXPECT_GE(checked, 5);
  // The frame is drawn dark along the plot area's left edge.
  const QPoint edge = layout.area.topLeft().toPoint() + QPoint(0, image.height() / 8);
  int darkest = 255;
  for (int dx = -2; dx <= 2; ++dx) {
    darkest = std::min(darkest, qGray(image.pixel(edge + QPoint(dx, 0))));
  }
  EXPECT_LT(darkest, 80);
}

const Profile_File_Case profile_file_cases[] = {
    {"Png", "profile.png", expect_profile_painted},
    {"Svg", "profile.svg",
     [](const QByteArray& bytes, const Ring_Profile_Plot& plot) {
       QXmlStreamReader xml(bytes);
       bool svg_root = false;
       // Reading through to the end makes the parser check the whole file for well-formedness, not
       // only its root.
       while (!xml.atEnd()) {
         if (xml.readNext() == QXmlStreamReader::StartElement && !svg_root) {
           svg_root = xml.name() == u"svg";
           EXPECT_TRUE(svg_root) << xml.name().toString().toStdString();
         }
       }
       EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
       EXPECT_TRUE(svg_root);
       // The title can be searched for as it stands, since it has no character that XML would
       // escape.
       EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(plot.title)));
     }},
    {"Pdf", "profile.pdf",
     [](const QByteArray& bytes, const Ring_Profile_Plot&) {
       EXPECT_TRUE(bytes.startsWith("%PDF-"));
       // Trimmed first, as a line end may follow the closing mark.
       EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
     }},
    {"Csv", "profile.csv",
     [](const QByteArray& bytes, const Ring_Profile_Plot& plot) {
       ASSERT_TRUE(bytes.endsWith('\n'));
       // The last line end is cut off before splitting; it would otherwise give an empty line and
       // upset the count of one header plus one row per sample.
       const QList<QByteArray> lines = bytes.chopped(1).split('\n');
       ASSERT_EQ(lines.size(), static_cast<qsizetype>(plot.q_nm_inv.size()) + 1);
       EXPECT_EQ(lines[0], "q_nm_inv,intensity,background");
       for (std::size_t i = 0; i < plot.q_nm_inv.size(); ++i) {
         const QList<QByteArray> fields = lines[static_cast<qsizetype>(i) + 1].split(',');
         ASSERT_EQ(fields.size(), 3) << "row " << i;
         // Exact equality asks the file for enough digits to restore each number without loss.
         EXPECT_TRUE(same_number(csv_number(fields[0]), plot.q_nm_inv[i])) << "row " << i;
         EXPECT_TRUE(same_number(csv_number(fields[1]), plot.intensity[i])) << "row " << i;
         EXPECT_TRUE(same_number(csv_number(fields[2]), plot.background[i])) << "row " << i;
       }
     }},
};

// Each format through the Save button: the dialog offers the four, the file holds the plot.
TEST_F(Calibrate_Window_Test, TheProfileWindowSavesEachFormat) {
  open(*gold_dm4);
  calibrate();
  Ring_Profile_Window* plot_window = window->ring_profile_window();
  ASSERT_NE(plot_window, nullptr);
  ASSERT_GT(plot_window->plot().q_nm_inv.size(), 50U);
  dialogs.errors_allowed = false;
  QTemporaryDir folder;
  for (const Profile_File_Case& row : profile_file_cases) {
    SCOPED_TRACE(row.name);
    dialogs.answer = folder.filePath(row.file);
    // Emptied in each round, so that the single request checked below is the one for this format.
    dialogs.save_requests.clear();
    plot_window->findChild<QPushButton*>("ring_profile_save_button")->click();
    ASSERT_EQ(dialogs.save_requests.size(), 1U);
    // The dialog has to belong to the profile window, not to the output window behind it.
    EXPECT_EQ(dialogs.save_requests[0].parent, plot_window);
    EXPECT_EQ(dialogs.save_requests[0].filters,
              (QStringList{"PNG files (*.png)", "SVG files (*.svg)", "PDF files (*.pdf)",
                           "CSV files (*.csv)"}));
    QFile file(*dialogs.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    row.check(file.readAll(), plot_window->plot());
  }
  // Four formats give four files: nothing is left beside them in the folder.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 4);
}

// A cancelled dialog writes nothing; a name the program cannot write gives the error box naming
// it and leaves nothing behind, not even an unfinished file.
TEST_F(Calibrate_Window_Test, TheProfileWindowsFailedSaveLeavesNoFile) {
  open(*gold_dm4);
  calibrate();
  Ring_Profile_Window* plot_window = window->ring_profile_window();
  ASSERT_NE(plot_window, nullptr);
  QTemporaryDir folder;
  const QDir there(folder.path());
  // A folder bearing a picture's name cannot be overwritten by a file, which makes the save fail
  // at its last step or before.
  ASSERT_TRUE(there.mkdir("taken.png"));

  dialogs.answer.reset();
  plot_window->save();
  EXPECT_EQ(dialogs.save_requests.size(), 1U);
  EXPECT_EQ(dialogs.errors(), 0);
  // Hidden entries are listed as well, so a temporary file with a leading dot would be noticed.
  EXPECT_EQ(there.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"taken.png"});

  // A missing folder is tried for a picture and for the CSV, then a name already taken by a
  // folder, then an ending that is none of the four formats.
  for (const QString& name :
       {QStringLiteral("no such folder/profile.png"), QStringLiteral("no such folder/profile.csv"),
        QStringLiteral("taken.png"), QStringLiteral("profile.txt")}) {
    SCOPED_TRACE(name.toStdString());
    // Emptied for each name, so that exactly one box per failure can be asserted.
    dialogs.error_boxes.clear();
    dialogs.answer = folder.filePath(name);
    plot_window->save();
    ASSERT_EQ(dialogs.errors(), 1);
    EXPECT_EQ(dialogs.error_boxes[0].parent, plot_window);
    EXPECT_TRUE(dialogs.error_boxes[0].text.contains(QFileInfo(name).fileName()))
        << dialogs.error_boxes[0].text.toStdString();
    EXPECT_EQ(there.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"taken.png"});
    // The listing above gives names only and would look the same had a file taken the folder's
    // place.
    EXPECT_TRUE(QFileInfo(there.filePath("taken.png")).isDir());
  }
}

}  // namespace
}  // namespace orlenta
