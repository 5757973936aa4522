#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "dm_writer.h"
#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "figure/figure_renderer.h"
#include "figure/figure_resolution.h"
#include "form_builder.h"
#include "image/dm_codes.h"
#include "output/figure_canvas.h"
#include "output/output_window.h"
#include "physics/compute_pattern.h"
#include "recorded_fcc.h"
#include "session/name_setting.h"
#include "session/state_computation.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

// The pass of the synthetic recording: face-centred cubic a = 0.4 nm at 200 kV, seen along
// [0 0 1] before the recording is indexed.
class Image_Window_Test : public test::Recorded_Fcc_Suite {
 protected:
  void SetUp() override {
    state = test::form_for(test::request()
                               .cubic(test::cube_edge_nm, lattice_code::face_centred)
                               .zone(0, 0, 1)
                               .voltage(200));
    state.accvolt_last = state.accvolt;
    result = compute_pattern(state).result;
    window = std::make_unique<Output_Window>(state, result, dialogs, zone_dialogs);
  }

  void open(const std::string& path) {
    dialogs.open_answer = QString::fromStdString(path);
    QTest::mouseClick(button("image_button"), Qt::LeftButton);
  }

  QPushButton* button(const char* name) const {
    auto* found = window->findChild<QPushButton*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QWidget* controls() const { return window->findChild<QWidget*>("image_controls"); }
  void type_nominal_scale() const {
    auto* entry = controls()->findChild<QLineEdit*>("image_scale_entry");
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, QString::number(test::recorded_nominal_scale));
    QTest::keyClick(entry, Qt::Key_Return);
  }
  Figure_Canvas* canvas() const { return window->findChild<Figure_Canvas*>("canvas"); }
  Figure_Layout layout() const { return figure_layout(window->figure(), screen_pixels_per_inch); }
  const Detector_Calibration& calibration() const { return window->recorded()->calibration; }

  // Where the figure draws the image pixel `p`, canvas pixels: the painter's own mapping.
  QPointF drawn_at(const Pixel_Point& p) const {
    const Reciprocal_Point mm = underlay_position_mm(*window->figure().underlay, p);
    return layout().to_device(mm.x_nm_inv, mm.y_nm_inv);
  }
  // The image pixel drawn at the canvas pixel `device`, from the calibration's definition.
  Pixel_Point pixel_under(QPointF device) const {
    const QPointF mm = layout().to_data(device);
    const double lambda_l = pass_camera_constant_nm_mm(state);
    return to_pixels(calibration(), {mm.x() / lambda_l, mm.y() / lambda_l});
  }
  // Image pixels per canvas pixel: a click lands on whole canvas pixels.
  double image_px_per_canvas_px() const {
    return 1.0 / layout().scale /
           (calibration().scale_nm_inv_per_px * pass_camera_constant_nm_mm(state));
  }
  // The first spot drawn at least `min_mm` from the direct beam.
  const Readout_Spot& outer_spot(double min_mm) const {
    const std::vector<Readout_Spot>& spots = window->readout().spots();
    const auto found = std::find_if(spots.begin(), spots.end(), [min_mm](const Readout_Spot& s) {
      return std::hypot(s.x, s.y) >= min_mm;
    });
    EXPECT_NE(found, spots.end());
    return *found;
  }
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(canvas(), (from + to) / 2);
    QTest::mouseMove(canvas(), to);
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, to);
  }

  Parameter_State state;
  Diffraction_Result result;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  std::unique_ptr<Output_Window> window;
};

// Widgets of the window whose boxes meet `box`, but for `self` and those listed.
QStringList widgets_meeting(const QWidget& window, const QRect& box, const QWidget* self,
                            const QStringList& allowed) {
  QStringList out;
  for (const QObject* child : window.children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && widget != self && widget->isVisibleTo(&window) &&
        !allowed.contains(widget->objectName()) && widget->geometry().intersects(box)) {
      out << widget->objectName();
    }
  }
  return out;
}

TEST_F(Image_Window_Test, WithoutAnImageOnlyTheImageButtonIsNewAndItStandsInBlankSpace) {
  QPushButton* image = button("image_button");
  EXPECT_EQ(image->text(), "Image");
  EXPECT_EQ(image->font(), style_font(Style::Button));
  EXPECT_GE(image->width(), char_width(style_font(Style::Button), 5));
  // In the canvas's blank band below the plot, where the figure draws nothing, clear of every
  // other widget.
  const auto* canvas = window->findChild<Figure_Canvas*>("canvas");
  EXPECT_TRUE(canvas->geometry().contains(image->geometry()));
  const QRect drawn = drawn_bounds(window->figure(), screen_pixels_per_inch).toAlignedRect();
  EXPECT_FALSE(drawn.translated(canvas->pos()).intersects(image->geometry()));
  EXPECT_EQ(widgets_meeting(*window, image->geometry(), image, {"canvas"}), QStringList{});
  EXPECT_FALSE(controls()->isVisibleTo(window.get()));
  EXPECT_FALSE(button("image_phases_button")->isVisibleTo(window.get()));
  EXPECT_FALSE(window->figure().underlay.has_value());
}

TEST_F(Image_Window_Test, OpenShowsTheRecordingUnderTheSpotsWithItsControlsInBlankSpace) {
  open(dm4_path);
  ASSERT_EQ(dialogs.open_requests.size(), 1U);
  EXPECT_EQ(dialogs.open_requests[0].filters.first(),
            "Images (*.tif *.tiff *.dm3 *.dm4 *.png *.jpg *.jpeg)");
  EXPECT_TRUE(dialogs.error_boxes.empty());
  ASSERT_TRUE(window->recorded().has_value());
  const Figure& figure = window->figure();
  ASSERT_TRUE(figure.underlay.has_value());
  EXPECT_EQ(figure.underlay->image->width(), test::side_px);
  EXPECT_EQ(figure.underlay->mapping.curve, Display_Curve::logarithmic);
  // The file's 1/nm calibration is the scale; the beam is found within a pixel.
  const Detector_Calibration& c = figure.underlay->calibration;
  EXPECT_NEAR(c.scale_nm_inv_per_px, test::recorded_true_scale, 1e-9);
  EXPECT_NEAR(c.centre_x_px, recording->setup.truth.centre_x_px, 1.0);
  EXPECT_NEAR(c.centre_y_px, recording->setup.truth.centre_y_px, 1.0);

  // The controls stand where the figure draws nothing, and meet no widget but the canvas.
  QWidget* row = controls();
  ASSERT_TRUE(row->isVisibleTo(window.get()));
  const auto* canvas = window->findChild<Figure_Canvas*>("canvas");
  EXPECT_TRUE(canvas->geometry().contains(row->geometry()));
  const QRect drawn = drawn_bounds(figure, screen_pixels_per_inch).toAlignedRect();
  EXPECT_FALSE(drawn.translated(canvas->pos()).intersects(row->geometry()));
  EXPECT_EQ(widgets_meeting(*window, row->geometry(), row, {"canvas"}), QStringList{});
  // Nor do its own items meet each other.
  const QList<QWidget*> items = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(items.size(), 6);
  for (const QWidget* item : items) {
    EXPECT_TRUE(row->rect().contains(item->geometry())) << item->objectName().toStdString();
    EXPECT_EQ(widgets_meeting(*row, item->geometry(), item, {}), QStringList{})
        << item->objectName().toStdString();
  }
  EXPECT_EQ(row->findChild<QLineEdit*>("image_scale_entry")->text().toDouble(),
            QString::number(test::recorded_true_scale, 'g', 5).toDouble());
}

// A file of several images opens its first listed one, and the readout says so.
TEST_F(Image_Window_Test, AFileOfSeveralImagesSaysWhichItOpened) {
  const std::vector<std::byte> pixels = uint16_pixels(recording->image);
  Dm_Write_Options options{Dm_Version::dm4};
  const std::vector<std::byte> survey(std::size_t{6} * 6 * sizeof(float), std::byte{0});
  options.more = {
      {"survey", {6, 6}, dm::image_type::float32, dm::element::float32, false, survey, {}, {}}};
  const Result<std::vector<std::byte>> file =
      write_dm({recording->image.width(), recording->image.height(), Pixel_Type::uint16, pixels,
                Pixel_Calibration{test::recorded_true_scale, test::recorded_true_scale, "1/nm"}},
               options);
  ASSERT_TRUE(file.ok()) << file.error();
  const QString path = dir->filePath("two_images.dm4");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(file->data()), static_cast<qint64>(file->size()));
  out.close();

  open(path.toStdString());
  ASSERT_TRUE(window->recorded().has_value());
  EXPECT_EQ(window->recorded()->image->width(), test::side_px);
  const auto* readout = window->findChild<QLabel*>("readout_label");
  const QString whole = readout->toolTip().isEmpty() ? readout->text() : readout->toolTip();
  EXPECT_TRUE(whole.startsWith("two_images.dm4: the file holds 2 images")) << whole.toStdString();
}

TEST_F(Image_Window_Test, AFileWithoutCalibrationFillsThePlot) {
  open(tiff_path);
  ASSERT_TRUE(window->recorded().has_value());
  const Axis_Range range = *window->figure().range;
  const double lambda_l = pass_camera_constant_nm_mm(state);
  EXPECT_NEAR(window->recorded()->calibration.scale_nm_inv_per_px,
              (range.hi - range.lo) / 2 / lambda_l / (test::side_px / 2.0), 1e-12);
}

TEST_F(Image_Window_Test, CurveButtonStepsThroughLogGammaLinearAndFlipMirrors) {
  open(dm4_path);
  QPushButton* curve = controls()->findChild<QPushButton*>("image_curve_button");
  const struct {
    const char* text;
    Display_Curve curve;
  } steps[] = {{"gamma", Display_Curve::gamma},
               {"linear", Display_Curve::linear},
               {"log", Display_Curve::logarithmic}};
  for (const auto& step : steps) {
    QTest::mouseClick(curve, Qt::LeftButton);
    EXPECT_EQ(curve->text(), step.text);
    EXPECT_EQ(window->figure().underlay->mapping.curve, step.curve);
    // Every name shows whole.
    EXPECT_GE(curve->width(), curve->sizeHint().width()) << step.text;
  }
  QPushButton* flip = controls()->findChild<QPushButton*>("image_flip_button");
  const QImage flip_off = flip->grab().toImage();
  QTest::mouseClick(flip, Qt::LeftButton);
  EXPECT_TRUE(window->figure().underlay->calibration.flip);
  EXPECT_TRUE(flip->isChecked());
  EXPECT_NE(flip->grab().toImage(), flip_off);  // on looks other than off
  QTest::mouseClick(flip, Qt::LeftButton);
  EXPECT_FALSE(window->figure().underlay->calibration.flip);
}

TEST_F(Image_Window_Test, TypedScaleLaysTheRecordingAnew) {
  open(tiff_path);
  auto* entry = controls()->findChild<QLineEdit*>("image_scale_entry");
  entry->setFocus();
  entry->selectAll();
  QTest::keyClicks(entry, "0.05");
  QTest::keyClick(entry, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(window->figure().underlay->calibration.scale_nm_inv_per_px, 0.05);
  entry->selectAll();
  QTest::keyClicks(entry, "-3");
  QTest::keyClick(entry, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(window->figure().underlay->calibration.scale_nm_inv_per_px, 0.05);
  EXPECT_EQ(entry->text(), "0.05");
}

TEST_F(Image_Window_Test, ABadFileGivesTheErrorBoxNamingItAndChangesNothing) {
  const QString garbage = dir->filePath("damaged.dm4");
  {
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(40, '\x01'));
  }
  open(garbage.toStdString());
  ASSERT_EQ(dialogs.error_boxes.size(), 1U);
  EXPECT_EQ(dialogs.error_boxes[0].title, "Error");
  EXPECT_TRUE(dialogs.error_boxes[0].text.contains("damaged.dm4"));
  EXPECT_FALSE(window->recorded().has_value());
  EXPECT_FALSE(window->figure().underlay.has_value());
  EXPECT_FALSE(controls()->isVisibleTo(window.get()));

  dialogs.open_answer.reset();  // cancelled
  QTest::mouseClick(button("image_button"), Qt::LeftButton);
  EXPECT_EQ(dialogs.error_boxes.size(), 1U);
}

// Auto finds the <1 1 0> zone of the recording, lays its fit on the image, draws that zone over
// it and reports the fit.
TEST_F(Image_Window_Test, AutoShowsTheBestZoneLaidOverTheRecordingWithItsFit) {
  open(tiff_path);
  type_nominal_scale();
  QTest::mouseClick(controls()->findChild<QPushButton*>("auto_index_button"), Qt::LeftButton);
  ASSERT_TRUE(dialogs.error_boxes.empty()) << dialogs.error_boxes[0].text.toStdString();

  std::vector<int> zone = {std::abs(static_cast<int>(state.incident_h)),
                           std::abs(static_cast<int>(state.incident_k)),
                           std::abs(static_cast<int>(state.incident_l))};
  std::sort(zone.begin(), zone.end());
  EXPECT_EQ(zone, (std::vector<int>{0, 1, 1}));
  const Figure& figure = window->figure();
  ASSERT_TRUE(figure.underlay.has_value());
  const Detector_Calibration& fit = figure.underlay->calibration;
  EXPECT_NEAR(fit.centre_x_px, recording->setup.truth.centre_x_px, 1.0);
  EXPECT_NEAR(fit.centre_y_px, recording->setup.truth.centre_y_px, 1.0);
  EXPECT_NEAR(fit.scale_nm_inv_per_px, test::recorded_true_scale, 5e-3 * test::recorded_true_scale);
  const QString readout = window->findChild<QLabel*>("readout_label")->text();
  EXPECT_TRUE(readout.contains("matched")) << readout.toStdString();
  EXPECT_TRUE(readout.contains(
      QString("[%1 %2 %3]").arg(state.incident_h).arg(state.incident_k).arg(state.incident_l)))
      << readout.toStdString();
}

// Phases ... adds a CIF's structure for Auto, a file without one gives the error box; Auto then
// identifies the recording among the typed crystal and rutile, names the phase and shows its
// zone as without phases.
TEST_F(Image_Window_Test, PhasesAddsAStructureAndAutoNamesThePhaseOfTheFit) {
  open(tiff_path);
  type_nominal_scale();
  const QString not_cif = dir->filePath("notes.cif");
  {
    QFile file(not_cif);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no structure here\n");
  }
  QString rutile = dir->filePath("rutile.cif");
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORLENTA_STRUCTURE_DATA "/rutile.cif"), rutile));
  QPushButton* phases = button("image_phases_button");
  ASSERT_TRUE(phases->isVisibleTo(window.get()));
  // It stands where the figure draws nothing, and meets no other widget but the canvas.
  const auto* canvas_widget = window->findChild<Figure_Canvas*>("canvas");
  EXPECT_TRUE(canvas_widget->geometry().contains(phases->geometry()));
  const QRect drawn = drawn_bounds(window->figure(), screen_pixels_per_inch).toAlignedRect();
  EXPECT_FALSE(drawn.translated(canvas_widget->pos()).intersects(phases->geometry()));
  EXPECT_EQ(widgets_meeting(*window, phases->geometry(), phases, {"canvas"}), QStringList{});
  for (const QString& path : {not_cif, rutile}) {
    dialogs.open_answer = path;
    QTest::mouseClick(phases, Qt::LeftButton);
  }
  ASSERT_EQ(dialogs.error_boxes.size(), 1U);
  ASSERT_EQ(window->recorded()->phases.size(), 1U);
  EXPECT_EQ(dialogs.open_requests.back().filters.first(), "CIF files (*.cif)");
  const auto* readout = window->findChild<QLabel*>("readout_label");
  EXPECT_EQ(readout->text(), "Phases for Auto: typed crystal, Rutile");

  QTest::mouseClick(controls()->findChild<QPushButton*>("auto_index_button"), Qt::LeftButton);
  EXPECT_EQ(dialogs.error_boxes.size(), 1U);
  EXPECT_TRUE(readout->text().startsWith("typed crystal [")) << readout->text().toStdString();
  EXPECT_TRUE(readout->text().contains("matched")) << readout->text().toStdString();
  std::vector<int> zone = {std::abs(static_cast<int>(state.incident_h)),
                           std::abs(static_cast<int>(state.incident_k)),
                           std::abs(static_cast<int>(state.incident_l))};
  std::sort(zone.begin(), zone.end());
  EXPECT_EQ(zone, (std::vector<int>{0, 1, 1}));
}

// A TIFF states no scale and none is typed: Auto fits the scale, not the display's, and says so.
TEST_F(Image_Window_Test, AutoWithoutACalibrationFitsTheScaleAndSaysSo) {
  open(tiff_path);
  QTest::mouseClick(controls()->findChild<QPushButton*>("auto_index_button"), Qt::LeftButton);
  ASSERT_TRUE(dialogs.error_boxes.empty()) << dialogs.error_boxes[0].text.toStdString();
  const QString readout = window->findChild<QLabel*>("readout_label")->text();
  EXPECT_TRUE(readout.contains("scale fitted")) << readout.toStdString();
  const Figure& figure = window->figure();
  ASSERT_TRUE(figure.underlay.has_value());
  const Detector_Calibration& fit = figure.underlay->calibration;
  EXPECT_NEAR(fit.scale_nm_inv_per_px, test::recorded_true_scale, 5e-3 * test::recorded_true_scale);
  EXPECT_NEAR(fit.centre_x_px, recording->setup.truth.centre_x_px, 1.0);
  EXPECT_NEAR(fit.centre_y_px, recording->setup.truth.centre_y_px, 1.0);
}

// Centre on, a click makes the image point under it the direct beam, then Centre goes off; the
// click selects no spot, even on one.
TEST_F(Image_Window_Test, CentreClickPlacesTheDirectBeamUnderTheClick) {
  open(dm4_path);
  auto* centre = controls()->findChild<QPushButton*>("image_centre_button");
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->text(), "Centre");
  EXPECT_EQ(centre->font(), style_font(Style::Button));
  // The clicked point is rounded to whole canvas pixels: at most half a pixel each way.
  const double tolerance_px = std::sqrt(0.5) * image_px_per_canvas_px();
  const Pixel_Point target{200, 180};
  QTest::mouseClick(centre, Qt::LeftButton);
  EXPECT_TRUE(centre->isChecked());
  QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, drawn_at(target).toPoint());
  EXPECT_NEAR(calibration().centre_x_px, target.x_px, tolerance_px);
  EXPECT_NEAR(calibration().centre_y_px, target.y_px, tolerance_px);
  EXPECT_FALSE(centre->isChecked());
  const Reciprocal_Point beam_mm = underlay_position_mm(*window->figure().underlay, target);
  EXPECT_LT(std::hypot(beam_mm.x_nm_inv, beam_mm.y_nm_inv) * layout().scale, 1.0);

  const Readout_Spot& spot = outer_spot(5.0);
  const QPoint on_spot = layout().to_device(spot.x, spot.y).toPoint();
  const Pixel_Point under_spot = pixel_under(on_spot);
  QTest::mouseClick(centre, Qt::LeftButton);
  QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, on_spot);
  EXPECT_TRUE(window->readout().selected().empty());
  EXPECT_NEAR(calibration().centre_x_px, under_spot.x_px, 1e-9);
  EXPECT_NEAR(calibration().centre_y_px, under_spot.y_px, 1e-9);
  // Centre off again, the next click selects as before.
  QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, on_spot);
  EXPECT_EQ(window->readout().selected().size(), 1U);
}

// Dragging a spot turns the recording about the direct beam until the feature drawn under the
// release point lies under the spot; the scale and centre stay, and no spot is selected.
TEST_F(Image_Window_Test, DraggingASpotTurnsTheRecordingOntoIt) {
  const struct {
    const char* name;
    bool flip;
    double turn_deg;  // from the spot to the release point about the beam, counterclockwise
  } cases[] = {{"plain", false, 30}, {"mirrored", true, -50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window = std::make_unique<Output_Window>(state, result, dialogs, zone_dialogs);
    open(dm4_path);
    if (c.flip) {
      QTest::mouseClick(controls()->findChild<QPushButton*>("image_flip_button"), Qt::LeftButton);
    }
    const Detector_Calibration before = calibration();
    const Readout_Spot& spot = outer_spot(5.0);
    const QPointF spot_device = layout().to_device(spot.x, spot.y);
    // The release point as far from the beam as the spot, turned by turn_deg.
    const double turn = c.turn_deg * std::numbers::pi / 180.0;
    const QPoint release = layout()
                               .to_device(std::cos(turn) * spot.x - std::sin(turn) * spot.y,
                                          std::sin(turn) * spot.x + std::cos(turn) * spot.y)
                               .toPoint();
    const Pixel_Point feature = pixel_under(release);
    drag(spot_device.toPoint(), release);
    const QPointF drawn = drawn_at(feature);
    EXPECT_LT(std::hypot(drawn.x() - spot_device.x(), drawn.y() - spot_device.y()), 1.0)
        << drawn.x() << ", " << drawn.y();
    EXPECT_EQ(calibration().scale_nm_inv_per_px, before.scale_nm_inv_per_px);
    EXPECT_EQ(calibration().centre_x_px, before.centre_x_px);
    EXPECT_EQ(calibration().centre_y_px, before.centre_y_px);
    EXPECT_EQ(calibration().flip, c.flip);
    EXPECT_TRUE(window->readout().selected().empty());
  }
}

TEST_F(Image_Window_Test, ADragFromOffTheSpotsOrWithoutAnImageChangesNothing) {
  const Readout_Spot& spot = outer_spot(5.0);
  const QPoint on_spot = layout().to_device(spot.x, spot.y).toPoint();
  const QPoint away = layout().to_device(spot.x * 0.8, -spot.y * 0.8 + 1.0).toPoint();
  drag(on_spot, away);
  EXPECT_FALSE(window->recorded().has_value());
  EXPECT_FALSE(window->figure().underlay.has_value());

  open(dm4_path);
  // A point of the plot between the spots, on the way from the beam to the spot.
  QPoint blank;
  for (double f = 0.1; f < 1.0; f += 0.05) {
    blank = layout().to_device(f * spot.x, f * spot.y).toPoint();
    if (!window->readout().spot_at(blank)) {
      break;
    }
  }
  ASSERT_FALSE(window->readout().spot_at(blank).has_value());
  const Detector_Calibration before = calibration();
  drag(blank, on_spot);
  EXPECT_EQ(calibration().rotation_deg, before.rotation_deg);
}

// The mean grey of a saved picture: 255 is all white.
double mean_grey(const QString& path) {
  const QImage image = QImage(path).convertToFormat(QImage::Format_Grayscale8);
  EXPECT_FALSE(image.isNull());
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      sum += row[x];
    }
  }
  return sum / (static_cast<double>(image.width()) * image.height());
}

TEST_F(Image_Window_Test, SaveWritesTheRecordingUnderTheSpots) {
  const QString plain = dir->filePath("window_plain.png");
  dialogs.answer = plain;
  window->save();
  open(dm4_path);
  const QString under = dir->filePath("window_under.png");
  dialogs.answer = under;
  window->save();
  EXPECT_GT(mean_grey(plain), 200);
  EXPECT_LT(mean_grey(under), mean_grey(plain) - 50);
}

}  // namespace
}  // namespace orlenta
