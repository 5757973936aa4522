/*
 * These tests drive the tilt view mostly as a user would, with mouse events and typed fields on an
 * Output_Window, and compare its angles, texts and figures with values worked out separately. The
 * fixture computes one pattern, opens the window over it and turns reflections and zones into
 * pixels to click. The window writes the user's changes back into the fixture's state, so a test
 * can read them there. Where an orientation from a spot is wanted, the spot is clicked before the
 * view is opened. Other tests build a view or call the orientation and band functions directly.
 */
#include "output/tilt_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "figure/figure_renderer.h"
#include "figure/pattern_figure.h"
#include "figure/recorded_pattern.h"
#include "output/figure_canvas.h"
#include "output/output_window.h"
#include "pattern_fixtures.h"
#include "physics/compute_pattern.h"
#include "session/name_setting.h"
#include "session/state_computation.h"
#include "structure/read_cif.h"
#include "structure_state.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// Degrees in one radian: the std trigonometric functions below return radians, and multiplying by
// this gives what the view shows.
const double deg = 180 / std::numbers::pi;

// "12.34°" as the view writes angles.
std::string degrees_text(double value) {
  // Ample room: "-180.00" takes seven bytes, the degree sign two in UTF-8, and the closing null
  // one. snprintf would cut a longer text short, not overrun the array.
  char text[32];
  std::snprintf(text, sizeof text, "%.2f\u00b0", value);
  return text;
}

// The application's settings in a folder of the test's own, gone with it.
class Temporary_Settings {
 public:
  // Both calls act on the whole process and reach only QSettings objects made after them, so this
  // must be constructed before anything that opens the settings.
  Temporary_Settings() {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
  }

 private:
  QTemporaryDir folder_;
};

// Face-centred cubic a = 0.4 nm at 200 kV on [0 0 1]: (2 0 0) lies on +x.
class Tilt_View_Test : public ::testing::Test {
 protected:
  // The window comes last because it is handed the state and the result, which must be filled by
  // then.
  void SetUp() override {
    state = test::cubic_f_state();
    set_names(state);
    result = compute_pattern(state).result;
    window = std::make_unique<Output_Window>(state, result, dialogs, zone_dialogs);
  }

  // Goes from the spot's place in the figure to a canvas pixel through the layout at screen
  // resolution. A reflection that is not drawn records a failure without stopping the test, and
  // the caller gets the point (0, 0).
  QPoint spot_point(const Miller_Index& g) const {
    const Figure_Layout layout = figure_layout(window->figure(), screen_pixels_per_inch);
    for (const Readout_Spot& spot : window->readout().spots()) {
      if (spot.record.geometry.hkl == g) {
        return layout.to_device(spot.x, spot.y).toPoint();
      }
    }
    ADD_FAILURE() << "no spot " << g.h << " " << g.k << " " << g.l;
    return {};
  }

  // The click selects the spot in the window, and the selection stays for whatever the test does
  // next.
  void click_spot(const Miller_Index& g) {
    QTest::mouseClick(window->findChild<Figure_Canvas*>("canvas"), Qt::LeftButton, Qt::NoModifier,
                      spot_point(g));
  }

  // Tests assert that the returned pointer is not null before using it, since a null would crash
  // the run instead of failing one test.
  Tilt_View* open_tilt() {
    QTest::mouseClick(window->findChild<QPushButton*>("tilt_button"), Qt::LeftButton);
    return window->tilt_view();
  }

  // Reads the view's figure at each call, because the poles move when the holder does: a point
  // kept from before a tilt would be stale. The zone must match index for index, so an opposite or
  // equivalent one is not found.
  static QPoint pole_point(const Tilt_View& view, const Zone_Axis& zone) {
    const Stereogram_Figure& figure = view.figure();
    const Stereogram_Layout layout = stereogram_layout(figure, screen_pixels_per_inch);
    for (const Stereogram_Pole& pole : figure.picture.poles) {
      if (pole.zone == zone) {
        return layout.to_device(pole.at).toPoint();
      }
    }
    ADD_FAILURE() << "no pole " << zone.u << " " << zone.v << " " << zone.w;
    return {};
  }

  static QWidget* stereogram_canvas(Tilt_View& view) {
    return view.findChild<QWidget*>("stereogram_canvas");
  }

  // Members are destroyed in reverse order, so the order here matters: the window goes first,
  // while the state, result and dialogs it was given still exist, and the settings folder goes
  // last.
  Temporary_Settings settings;
  Parameter_State state;
  Diffraction_Result result;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  std::unique_ptr<Output_Window> window;
};

// In the canvas's blank band left of Image: clear of every other widget and of all the figure
// draws.
TEST_F(Tilt_View_Test, TiltButtonStandsInFreeSpace) {
  const auto* button = window->findChild<QPushButton*>("tilt_button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Tilt");
  EXPECT_TRUE(window->rect().contains(button->geometry()));
  const auto* canvas = window->findChild<Figure_Canvas*>("canvas");
  // The canvas is left out because the button is meant to lie over it, and children that are
  // windows of their own because their geometry is not in this window's coordinates.
  for (const QObject* child : window->children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && widget != button && widget != canvas && !widget->isWindow()) {
      EXPECT_FALSE(widget->geometry().intersects(button->geometry()))
          << widget->objectName().toStdString();
    }
  }
  // The figure's bounds are in canvas coordinates and the button's in the window's, so they are
  // shifted by the canvas's position before being compared.
  const QRectF drawn =
      drawn_bounds(window->figure(), screen_pixels_per_inch).translated(canvas->pos());
  EXPECT_FALSE(drawn.intersects(QRectF(button->geometry())));
}

TEST_F(Tilt_View_Test, WithoutASpotOrAFitItSaysHowToGiveTheOrientation) {
  Tilt_View* view = open_tilt();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->source_text().toStdString(), no_orientation_text);
  EXPECT_EQ(view->figure().message, no_orientation_text);
  EXPECT_TRUE(view->figure().picture.poles.empty());
}

// [1 1 2] = (1, 1, 2) / sqrt 6 is reached by a turn about +x to asin(1 / sqrt 6) and about +y
// to atan2(-1, 2), 35.26 degrees off; [0 1 1] needs 45 degrees of alpha, beyond 40.
TEST_F(Tilt_View_Test, HoveringAPoleTellsItsAnglesAndItsAngleFromTheBeam) {
  click_spot({2, 0, 0});
  Tilt_View* view = open_tilt();
  ASSERT_NE(view, nullptr);
  EXPECT_NE(view->source_text().indexOf("clicked spot (2 0 0)"), -1)
      << view->source_text().toStdString();
  struct Row {
    Zone_Axis zone;
    std::string text;
  };
  // In numbers the first row expects alpha 24.09, beta -26.57 and 35.26 degrees from the beam. The
  // two tilts agree with the last: cos 24.09 times cos 26.57 is 0.816, which is 2 / sqrt 6.
  const Row rows[] = {
      {{1, 1, 2},
       "[1 1 2]: \u03b1 = " + degrees_text(std::asin(1 / std::sqrt(6.0)) * deg) +
           ", \u03b2 = " + degrees_text(std::atan2(-1.0, 2.0) * deg) + ", " +
           degrees_text(std::acos(2 / std::sqrt(6.0)) * deg) + " from [0 0 1]"},
      {{0, 1, 1},
       "[0 1 1]: \u03b1 = 45.00\u00b0, \u03b2 = 0.00\u00b0, 45.00\u00b0 from [0 0 1], beyond "
       "the holder's limits"},
  };
  for (const Row& row : rows) {
    QTest::mouseMove(stereogram_canvas(*view), pole_point(*view, row.zone));
    EXPECT_EQ(view->hover_text().toStdString(), row.text);
  }
}

// [0 1 3]: alpha = asin(1 / sqrt 10) = 18.43 degrees, beta 0; the view moves there.
TEST_F(Tilt_View_Test, ClickingAPoleDrawsThatZoneWithTheAnglesInTheReadout) {
  click_spot({2, 0, 0});
  Tilt_View* view = open_tilt();
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(stereogram_canvas(*view), Qt::LeftButton, Qt::NoModifier,
                    pole_point(*view, {0, 1, 3}));

  // The copy is taken after the click, yet the three indices are set by hand, so the expected
  // figure does not rest on what the window wrote into the state.
  Parameter_State expected_state = state;
  expected_state.incident_h = 0;
  expected_state.incident_k = 1;
  expected_state.incident_l = 3;
  expected_state.spotD = Number::whole(10);
  const Figure expected =
      build_pattern_figure(compute_pattern(expected_state).result, expected_state);
  EXPECT_EQ(window->figure().elements, expected.elements);
  EXPECT_EQ(state.incident_k, 1);
  EXPECT_EQ(state.incident_l, 3);
  const auto* readout = window->findChild<QLabel*>("readout_label");
  // Beta is zero, so the whole turn is alpha and the same 18.43 degrees stands twice in the text.
  const std::string angle = degrees_text(std::asin(1 / std::sqrt(10.0)) * deg);
  EXPECT_EQ(
      readout->toolTip().toStdString(),
      "Tilt to [0 1 3]: \u03b1 = " + angle + ", \u03b2 = 0.00\u00b0, " + angle + " from [0 0 1]");

  // The holder stands there now: [0 1 3] at the centre, the angles in the fields.
  EXPECT_EQ(view->figure().picture.poles.front().zone, (Zone_Axis{0, 1, 3}));
  // The tolerance is far finer than the two decimals of the text, so the view must hold the
  // unrounded angle.
  EXPECT_NEAR(view->current().alpha_deg, std::asin(1 / std::sqrt(10.0)) * deg, 1e-9);
  EXPECT_EQ(view->findChild<QLineEdit*>("beta_edit")->text(), "0");
  EXPECT_NE(view->source_text().indexOf("Tilted to [0 1 3]"), -1);
}

// A crystal tilt typed in the view draws the tilted pattern with its Laue circle, as the pass's;
// one beyond the limit is named and changes nothing.
TEST_F(Tilt_View_Test, ACrystalTiltTypedDrawsTheTiltedPattern) {
  Tilt_View* view = open_tilt();
  ASSERT_NE(view, nullptr);
  auto* tilt_x = view->findChild<QLineEdit*>("crystal_tilt_x_edit");
  auto* tilt_y = view->findChild<QLineEdit*>("crystal_tilt_y_edit");
  ASSERT_NE(tilt_x, nullptr);
  ASSERT_NE(tilt_y, nullptr);
  EXPECT_EQ(tilt_x->text(), "0");

  // setText does not emit editingFinished, so the signal is sent by hand, as Enter or leaving the
  // field would.
  tilt_x->setText("60");
  emit tilt_x->editingFinished();
  EXPECT_NE(view->source_text().indexOf("45 degrees"), -1) << view->source_text().toStdString();
  EXPECT_EQ(state.tilt_x_deg, 0.0);
  EXPECT_TRUE(window->figure().paths.empty());

  // Only the second field signals, yet both values must arrive: one finished edit takes in both
  // fields. This also replaces the refused 60. Both numbers are exact in binary, so they can be
  // compared with plain equality.
  tilt_x->setText("1.5");
  tilt_y->setText("-0.5");
  emit tilt_y->editingFinished();
  EXPECT_EQ(state.tilt_x_deg, 1.5);
  EXPECT_EQ(state.tilt_y_deg, -0.5);
  Parameter_State expected_state = state;
  expected_state.spotD = Number::whole(10);
  const Figure expected =
      build_pattern_figure(compute_pattern(expected_state).result, expected_state);
  EXPECT_EQ(window->figure().elements, expected.elements);
  EXPECT_EQ(window->figure().paths.size(), expected.paths.size());
  // Needed beside the count above, which would also hold if neither figure had a path.
  EXPECT_FALSE(window->figure().paths.empty());
}

// One paint routine: the PNG saved at the screen's resolution is the canvas, pixel for pixel.
TEST_F(Tilt_View_Test, TheSavedPictureIsTheOneOnScreen) {
  click_spot({2, 0, 0});
  Tilt_View* view = open_tilt();
  ASSERT_NE(view, nullptr);
  const QImage shown = stereogram_canvas(*view)->grab().toImage();
  QTemporaryDir dir;
  const QString path = dir.filePath("net.png");
  const Save_Outcome saved = save_stereogram(view->figure(), path, screen_pixels_per_inch);
  ASSERT_TRUE(saved.ok) << saved.error.toStdString();
  const QImage file(path);
  // Fatal on purpose: the loop reads the screen image at the file's coordinates, which must exist
  // in both.
  ASSERT_EQ(file.size(), shown.size());
  int differing = 0;
  for (int y = 0; y < file.height(); ++y) {
    for (int x = 0; x < file.width(); ++x) {
      // For a grey pixel (v, v, v), qGray gives (11v + 16v + 5v) / 32 = v, the same as its green
      // channel, so both sides are grey levels. Counting the differences reports one number
      // instead of a failure per pixel.
      differing += qGray(file.pixel(x, y)) != qGreen(shown.pixel(x, y)) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

// The spot's angle is read as drawn; the Auto fit's turn adds to it, or for a flipped
// recording (read in the pattern frame) takes from it.
TEST_F(Tilt_View_Test, OrientationComesFromTheClickedSpotElseTheFit) {
  struct Row {
    const char* name;
    bool clicked;
    std::optional<Detector_Calibration> fit;
    const char* source;  // the start of the source sentence; empty: nothing known
    double turn;         // added to the drawn angle
  };
  Detector_Calibration turned;
  turned.rotation_deg = 30;
  // Copied from the turned fit, so it carries the same 30 degrees and the two rows differ only in
  // the flip.
  Detector_Calibration flipped = turned;
  flipped.flip = true;
  const Row rows[] = {
      {"nothing", false, std::nullopt, "", 0},
      {"fit", false, turned, "Orientation from the Auto fit", 30},
      {"flipped_fit", false, flipped, "Orientation from the Auto fit", -30},
      // Last: the selection stays.
      {"clicked", true, turned, "Orientation from the clicked spot (2 0 0)", 0},
  };
  const Zone_Axis zone{0, 0, 1};
  for (const Row& row : rows) {
    if (row.clicked) {
      click_spot({2, 0, 0});
    }
    const std::optional<Tilt_Orientation> known =
        tilt_orientation(window->readout(), zone, row.fit);
    ASSERT_EQ(known.has_value(), std::string(row.source) != "") << row.name;
    if (!known) {
      continue;
    }
    // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of
    // the sentence is free.
    EXPECT_EQ(known->source.rfind(row.source, 0), 0U) << row.name << ": " << known->source;
    EXPECT_EQ(known->zone, zone) << row.name;
    // With a fit the function picks the spot itself, so the test looks up where that spot is drawn
    // and works out the angle from there.
    const Readout_Spot* drawn = nullptr;
    for (const Readout_Spot& spot : window->readout().spots()) {
      if (spot.record.geometry.hkl == known->spot) {
        drawn = &spot;
      }
    }
    ASSERT_NE(drawn, nullptr) << row.name;
    // A spot drawn at 90 degrees would have to give 120 with the turned fit and 60 with the
    // flipped one. The clicked row has a fit too but a turn of 0, since the clicked spot wins.
    EXPECT_NEAR(known->spot_angle_deg, std::atan2(drawn->y, drawn->x) * deg + row.turn, 1e-9)
        << row.name;
  }
}

// On hexagonal axes with four indices asked for, poles, bands and the hover text name four.
TEST_F(Tilt_View_Test, HexagonalZonesAreNamedInFourIndicesWhenAsked) {
  Tilt_Setup setup;
  setup.crystal.cell = {0.32, 0.32, 0.52, 90, 90, 120};
  setup.crystal.system_no = system_code::hexagonal;
  setup.crystal.bravais = lattice_code::primitive;
  setup.orientation = Tilt_Orientation{{0, 0, 1}, {0, 1, 0}, 90, "given"};
  setup.bands = {{{1, 0, 0}, 0.5, 0}};
  setup.four_index = true;
  Tilt_View view(setup, nullptr);
  const Stereogram_Figure& figure = view.figure();
  ASSERT_FALSE(figure.pole_labels.empty());
  EXPECT_EQ(figure.pole_labels.front(), "$[0\\ 0\\ 0\\ 1]$");
  // The third index is minus the sum of the first two, so (1 0 0) becomes (1 0 -1 0).
  EXPECT_EQ(figure.band_labels, std::vector<std::string>{"$(1\\ 0\\ \\overline{1}\\ 0)$"});
  // Starts one past the last pole to mean "not found", which the assertion after the loop catches
  // before the label is read.
  std::size_t a1 = figure.picture.poles.size();
  for (std::size_t i = 0; i < figure.picture.poles.size(); ++i) {
    if (figure.picture.poles[i].zone == Zone_Axis{1, 0, 0}) {
      a1 = i;
    }
  }
  ASSERT_LT(a1, figure.pole_labels.size());
  // Directions convert differently from planes: [u v w] becomes [2u-v, 2v-u, -(u+v), 3w] in lowest
  // terms, so [1 0 0] gives [2 -1 -1 0].
  EXPECT_EQ(figure.pole_labels[a1], "$[2\\ \\overline{1}\\ \\overline{1}\\ 0]$");
  view.hover(
      stereogram_layout(figure, screen_pixels_per_inch).to_device(figure.picture.poles[0].at));
  EXPECT_EQ(view.hover_text().toStdString().rfind("[0 0 0 1]: ", 0), 0U)
      << view.hover_text().toStdString();
}

// The profile typed in one view is the one the next view opens with; a limit beyond 90
// degrees is refused and the last good profile kept.
TEST_F(Tilt_View_Test, ProfileIsKeptBetweenRuns) {
  {
    Tilt_View view(Tilt_Setup{}, nullptr);
    view.findChild<QLineEdit*>("alpha_axis_edit")->setText("12.5");
    view.findChild<QLineEdit*>("alpha_limit_edit")->setText("35");
    view.findChild<QComboBox*>("beta_sign_box")->setCurrentIndex(1);
    // One signal from one field has to store the two limits and the sign typed before it as well.
    emit view.findChild<QLineEdit*>("alpha_axis_edit")->editingFinished();
    view.findChild<QLineEdit*>("beta_limit_edit")->setText("95");
    emit view.findChild<QLineEdit*>("beta_limit_edit")->editingFinished();
    EXPECT_NE(view.source_text().indexOf("not taken"), -1);
  }
  // Opened after the first view is gone, so the values can only come from the settings. The 95 was
  // refused, which leaves beta's limit at its default.
  Tilt_View next(Tilt_Setup{}, nullptr);
  const Holder_Profile profile = next.profile();
  EXPECT_EQ(profile.alpha_axis_deg, 12.5);
  EXPECT_EQ(profile.alpha_sign, 1);
  EXPECT_EQ(profile.beta_sign, -1);
  EXPECT_EQ(profile.alpha_limit_deg, 35);
  EXPECT_EQ(profile.beta_limit_deg, default_beta_limit_deg);
  EXPECT_EQ(next.findChild<QLineEdit*>("alpha_axis_edit")->text(), "12.5");
  EXPECT_EQ(next.findChild<QComboBox*>("beta_sign_box")->currentIndex(), 1);
}

// Silicon's diamond glide forbids (2 0 0), which its face-centred lattice alone allows: with
// the structure the bands are the strongest, (2 0 0) not among them; without it the widest.
TEST(Tilt_Bands, AStructurePutsTheStrongestFirst) {
  const Result<Crystal_Structure> silicon = read_cif_file(ORLENTA_STRUCTURE_DATA "/si.cif");
  ASSERT_TRUE(silicon) << silicon.error();
  Parameter_State state = test::state_for(*silicon, {0, 0, 1}, 3);
  set_names(state);
  const Indexing_Crystal crystal = pass_indexing_crystal(state, &*silicon);
  // Matches (2 0 0) exactly, not its opposite or an equivalent such as (0 2 0).
  const auto has_200 = [](const std::vector<Band_Reflection>& bands) {
    return std::any_of(bands.begin(), bands.end(), [](const Band_Reflection& band) {
      return band.reflection == Miller_Index{2, 0, 0};
    });
  };
  const std::vector<Band_Reflection> plain =
      shown_bands(pass_indexing_crystal(state, nullptr), 200, nullptr);
  EXPECT_TRUE(has_200(plain));
  const std::vector<Band_Reflection> strongest = shown_bands(crystal, 200, &*silicon);
  ASSERT_EQ(strongest.size(), static_cast<std::size_t>(shown_band_count));
  EXPECT_FALSE(has_200(strongest));
  EXPECT_EQ(strongest.front().reflection.h, 1);  // a {1 1 1}
  for (std::size_t i = 1; i < strongest.size(); ++i) {
    // Ties are allowed, because planes equivalent by symmetry have equal strengths.
    EXPECT_GE(strongest[i - 1].strength, strongest[i].strength) << i;
  }
  // The list does not rise, so a last strength above zero means that every band shown has one.
  EXPECT_GT(strongest.back().strength, 0);
}

}  // namespace
}  // namespace orlenta
