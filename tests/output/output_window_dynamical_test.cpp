/*
 * Drives an Output_Window through its dynamical controls and compares what it draws, reads out,
 * plots and saves with a Bloch solution that the fixture computes directly. The fixture wraps the
 * window's solver in a counting function, so a test can tell a redraw from a new solve. Answers
 * arrive by the solver's solved and failed signals, so a spy must exist before the click or zone
 * change that starts a solve, and the test waits on it before reading the figure. Two
 * parameterised suites reuse the fixture to run one body over a table of thickness moves and one
 * of file formats.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dynamical/pass_conditions.h"
#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "figure/figure_renderer.h"
#include "figure/figure_resolution.h"
#include "figure/pattern_figure.h"
#include "figure/save_thickness_plot.h"
#include "figure/structure_spots.h"
#include "output/dynamical_controls.h"
#include "output/dynamical_solver.h"
#include "output/figure_canvas.h"
#include "output/output_window.h"
#include "output/thickness_plot_window.h"
#include "physics/compute_pattern.h"
#include "session/name_setting.h"
#include "session/state_computation.h"
#include "structure/pattern_annotation.h"
#include "structure/read_cif.h"
#include "structure_state.h"
#include "table_rows.h"
#include "wait.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;
using test::Row_Name;

// Both indices lie in the zero layer of the [1 1 0] zone, where h + k = 0: here 0 + 0, and 1 - 1
// for (1 -1 1). Along [0 0 1] the layer needs l = 0, so neither belongs to it.
const Miller_Index forbidden_002{0, 0, 2};
const Miller_Index allowed_111{1, -1, 1};

// Silicon along [1 1 0] at 200 kV, order 4, the window's solver counted; the core's own
// solution of the same pass gives the numbers the window must show.
class Dynamical_Window_Test : public ::testing::Test {
 public:  // the rows of action tables drive the window through these
  // A fatal assertion here keeps the test body from running, so the tests may use window, controls
  // and core without checking them again.
  void SetUp() override {
    Result<Crystal_Structure> read = read_cif_file(ORLENTA_STRUCTURE_DATA "/si.cif");
    ASSERT_TRUE(read.ok()) << (read ? std::string() : read.error());
    silicon = std::move(read).value();
    state = test::state_for(silicon, {1, 1, 0}, 4);
    set_names(state);
    result = compute_pattern(state).result;
    window = std::make_unique<Output_Window>(state, result, dialogs, zone_dialogs, &silicon);
    controls = window->findChild<Dynamical_Controls*>("dynamical_controls");
    ASSERT_NE(controls, nullptr);
    // The replacement must be in place before Dynamical is switched on, or the first solve would
    // go uncounted. It still does the real solve, so the numbers shown stay comparable with core.
    controls->solver().set_solver(
        [this](const Crystal_Structure& structure, const Bloch_Conditions& conditions) {
          ++solves;
          return solve_bloch(structure, conditions);
        });
    // Calls solve_bloch directly and not through the counting function, so solves is still 0 when
    // a test starts.
    Result<Bloch_Solution> solved =
        solve_bloch(on_pass_cell(silicon, state), pass_conditions(state));
    ASSERT_TRUE(solved.ok());
    core.emplace(std::move(solved).value());
  }

  // Finds a widget by type and object name. EXPECT is used because a fatal gtest assertion cannot
  // stand in a function that returns a value.
  template <typename W>
  W* child(const char* name) const {
    auto* found = window->findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QCheckBox* dynamical_switch() const { return child<QCheckBox>("dynamical_switch"); }
  QSlider* slider() const { return child<QSlider>("thickness_slider"); }
  QLineEdit* entry() const { return child<QLineEdit>("thickness_entry"); }
  QPushButton* plot_button() const { return child<QPushButton>("thickness_plot_button"); }
  Figure_Canvas* canvas() const { return child<Figure_Canvas>("canvas"); }

  // A thickness typed and confirmed.
  void type(const char* text) {
    entry()->setText(text);
    // QLineEdit clears its modified flag on setText, so the flag is raised by hand, and after the
    // text, to make the entry look typed by a user.
    entry()->setModified(true);
    emit entry()->editingFinished();
  }

  // Switches Dynamical on and waits for the solution.
  void switch_on() {
    // The spy is connected before the click so that the signal cannot be missed. The click toggles
    // the box, so Dynamical must be off when this is called.
    QSignalSpy solved(&controls->solver(), &Dynamical_Solver::solved);
    dynamical_switch()->click();
    ASSERT_TRUE(test::wait_for(solved));
  }

  // The core's intensity of `g` at `thickness_nm`.
  double core_intensity(const Miller_Index& g, double thickness_nm) const {
    // A reflection outside the solution has no row. It is reported here, and the NAN returned also
    // fails a later EXPECT_NEAR, which no NaN can satisfy.
    const std::optional<std::size_t> row = core->beam_row(g);
    EXPECT_TRUE(row) << g.h << " " << g.k << " " << g.l;
    return row ? core->intensities_at(thickness_nm)[*row] : NAN;
  }

  // The reference points into the readout's list of spots, so take it afresh after a step that may
  // rebuild that list, as a thickness move or a zone change.
  const Readout_Spot& spot(const Miller_Index& g) const {
    const std::vector<Readout_Spot>& spots = window->readout().spots();
    const auto found = std::find_if(spots.begin(), spots.end(), [&g](const Readout_Spot& s) {
      return s.record.geometry.hkl == g;
    });
    EXPECT_NE(found, spots.end()) << g.h << " " << g.k << " " << g.l;
    return *found;
  }
  QPoint at(const Miller_Index& g) const {
    // Passes the spot's figure coordinates through the layout at screen resolution and rounds them
    // to whole pixels, which serve as canvas positions for mouse events. The layout comes from the
    // window's current figure, so a position is good only for the picture shown when it was
    // computed.
    const Readout_Spot& drawn = spot(g);
    return figure_layout(window->figure(), screen_pixels_per_inch)
        .to_device(drawn.x, drawn.y)
        .toPoint();
  }
  void click(const Miller_Index& g) {
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, at(g));
  }

  // Builds the expected picture without the window, from the fixture's own state and result. Those
  // stay at [1 1 0], so the comparison means something only while the window shows that zone.
  std::vector<Figure_Element> kinematic_elements() const {
    const Pattern_Annotation kinematic = annotate_pattern(result, state, silicon);
    return build_pattern_figure(result, state, switches_of(state), &kinematic).elements;
  }

  // The I(t) plot of (0 0 2) and (1 -1 1), clicked in turn.
  const Thickness_Plot_Window* plot_of_two_spots() {
    // The order matters: the plot button is disabled until there is a solution, and a click on a
    // disabled button does nothing. The spots are clicked with (0 0 2) first, and the callers rely
    // on that: curve 0 is (0 0 2) and curve 1 is (1 -1 1).
    switch_on();
    click(forbidden_002);
    click(allowed_111);
    EXPECT_EQ(window->readout().selected().size(), 2U);
    plot_button()->click();
    return window->findChild<Thickness_Plot_Window*>("thickness_plot_window");
  }

  Crystal_Structure silicon;
  Parameter_State state;
  Diffraction_Result result;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  // Declared after the structure, state, result and dialogs it is built from. Members are
  // destroyed in reverse order, so the window goes before them, and silicon outlives the pointer
  // handed to it.
  std::unique_ptr<Output_Window> window;
  Dynamical_Controls* controls = nullptr;
  // Atomic, so that the count stays correct if the solver function runs on another thread than the
  // test.
  std::atomic<int> solves = 0;
  std::optional<Bloch_Solution> core;
};

TEST_F(Dynamical_Window_Test, OffByDefaultInBlankSpaceAboveThePlotWithThePictureUnchanged) {
  // The window has not been shown, so isVisible would be false for its children. isVisibleTo asks
  // whether the controls would appear once the window does.
  EXPECT_TRUE(controls->isVisibleTo(window.get()));
  EXPECT_FALSE(dynamical_switch()->isChecked());
  EXPECT_EQ(dynamical_switch()->text(), "Dynamical");
  EXPECT_FALSE(slider()->isEnabled());
  EXPECT_FALSE(entry()->isEnabled());
  EXPECT_FALSE(plot_button()->isEnabled());
  EXPECT_EQ(window->figure().elements, kinematic_elements());
  EXPECT_FALSE(spot(forbidden_002).record.dynamical);
  EXPECT_EQ(solves, 0);

  // In the canvas's blank band above the plot, where the figure draws nothing, clear of every
  // other widget and of the recorded pattern's row.
  const QRect row = controls->geometry();
  EXPECT_TRUE(canvas()->geometry().contains(row));
  // The bounds are in canvas coordinates and are rounded outwards to whole pixels, so a partly
  // covered pixel counts as drawn. The shift by the canvas position brings them into the window's
  // coordinates, in which row is given.
  const QRect drawn = drawn_bounds(window->figure(), screen_pixels_per_inch).toAlignedRect();
  EXPECT_FALSE(drawn.translated(canvas()->pos()).intersects(row));
  // Only direct children are visited, since their geometries share the window's coordinates.
  // Layouts and other objects that are not widgets cast to null and are passed over.
  for (const QObject* object : window->children()) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (widget && widget != controls && widget != canvas()) {
      EXPECT_FALSE(widget->geometry().intersects(row)) << widget->objectName().toStdString();
    }
  }
  // Its items stand side by side.
  const QList<QWidget*> items = controls->findChildren<QWidget*>();
  for (const QWidget* a : items) {
    for (const QWidget* b : items) {
      EXPECT_TRUE(a == b || !a->geometry().intersects(b->geometry()))
          << a->objectName().toStdString() << " " << b->objectName().toStdString();
    }
  }
}

TEST_F(Dynamical_Window_Test, WithoutAStructureThereAreNoDynamicalControls) {
  // The structure pointer is left out here, although the state and result are the same as in the
  // fixture's window.
  const Output_Window lattice_only(state, result, dialogs, zone_dialogs);
  EXPECT_EQ(lattice_only.findChild<Dynamical_Controls*>(), nullptr);
  EXPECT_EQ(lattice_only.findChild<QCheckBox*>("dynamical_switch"), nullptr);
}

TEST_F(Dynamical_Window_Test, OnTheSpotAreasFollowTheDynamicalIntensityAtTheThickness) {
  switch_on();
  EXPECT_EQ(solves, 1);
  EXPECT_TRUE(plot_button()->isEnabled());
  EXPECT_NE(window->figure().elements, kinematic_elements());
  const double t = default_thickness_nm;
  // The strongest diffracted beam among the drawn spots, from the core's numbers.
  double strongest = 0;
  // The direct beam is left out of the maximum, and so are spots the solution has no row for.
  for (const Readout_Spot& drawn : window->readout().spots()) {
    const Miller_Index& g = drawn.record.geometry.hkl;
    if (g != Miller_Index{0, 0, 0} && core->beam_row(g)) {
      strongest = std::max(strongest, core_intensity(g, t));
    }
  }
  ASSERT_GT(strongest, 0);
  for (const Readout_Spot& drawn : window->readout().spots()) {
    const Miller_Index& g = drawn.record.geometry.hkl;
    ASSERT_TRUE(drawn.record.dynamical);
    EXPECT_EQ(drawn.record.dynamical->thickness_nm, t);
    // The direct beam is not scaled by its dynamical intensity; its area follows from the weight
    // alone.
    if (g == Miller_Index{0, 0, 0}) {
      EXPECT_DOUBLE_EQ(drawn.size_pt2, spot_size_pt2(drawn.record.weight));
      continue;
    }
    // A drawn spot that is no beam of the solution counts as intensity 0 for its area, while its
    // record holds the thickness but no intensity.
    const double intensity = core->beam_row(g) ? core_intensity(g, t) : 0.0;
    if (core->beam_row(g)) {
      EXPECT_NEAR(*drawn.record.dynamical->intensity, intensity, 1e-12);
    } else {
      EXPECT_FALSE(drawn.record.dynamical->intensity);
    }
    // Areas are relative to the strongest diffracted beam, with a floor. With a strongest beam of
    // 0.2, a beam of 0.05 gets 0.25 of its weight and the strongest gets all of it, while a beam
    // of 0 gets min_relative_intensity and so keeps a spot.
    const double relative = std::max(intensity / strongest, min_relative_intensity);
    EXPECT_NEAR(drawn.size_pt2, spot_size_pt2(drawn.record.weight * relative), 1e-9)
        << g.h << " " << g.k << " " << g.l;
  }
  // The glide-forbidden (0 0 2) has come up by double diffraction; the kinematic readout still
  // tells it absent.
  EXPECT_GT(*spot(forbidden_002).record.dynamical->intensity, 0.01);
  EXPECT_EQ(spot(forbidden_002).record.absence, Absence::symmetry);
}

// One way of changing the thickness: move acts on the running fixture, and thickness_nm is the
// value expected afterwards, which is the default where the entry is refused.
struct Thickness_Case {
  const char* name;
  std::function<void(Dynamical_Window_Test&)> move;
  double thickness_nm;
};

class Thickness_Move_Test : public Dynamical_Window_Test,
                            public ::testing::WithParamInterface<Thickness_Case> {};

// Typed values out of range are refused, not clamped: 500 and -3 both leave the default and not
// the nearest limit. A fraction such as 12.5 can come only from the entry, because a QSlider holds
// whole numbers.
const Thickness_Case thickness_cases[] = {
    {"Slider", [](Dynamical_Window_Test& test) { test.slider()->setValue(80); }, 80.0},
    {"TypedFraction", [](Dynamical_Window_Test& test) { test.type("12.5"); }, 12.5},
    {"TypedBeyondTheSlider", [](Dynamical_Window_Test& test) { test.type("500"); },
     default_thickness_nm},
    {"TypedNegative", [](Dynamical_Window_Test& test) { test.type("-3"); }, default_thickness_nm},
};

TEST_P(Thickness_Move_Test, RedrawsFromTheSolutionWithoutSolvingAgain) {
  const Thickness_Case& row = GetParam();
  switch_on();
  click(allowed_111);
  // Copied after the click on the spot, so that only the move can account for a difference found
  // later.
  const std::vector<Figure_Element> before = window->figure().elements;
  row.move(*this);
  // Checked straight after the move with no wait, so the redraw must be complete by the time the
  // slider or entry signal returns.
  EXPECT_FALSE(controls->solver().solving());
  EXPECT_EQ(solves, 1);
  EXPECT_EQ(controls->thickness_nm(), row.thickness_nm);
  EXPECT_EQ(spot(forbidden_002).record.dynamical->thickness_nm, row.thickness_nm);
  EXPECT_NEAR(*spot(forbidden_002).record.dynamical->intensity,
              core_intensity(forbidden_002, row.thickness_nm), 1e-12);
  // Compares two truth values, so it works both ways: 80 and 12.5 must change the picture, while
  // the refused 500 and -3 must leave it exactly as it was.
  EXPECT_EQ(window->figure().elements != before, row.thickness_nm != default_thickness_nm);
  // The spot clicked stays selected.
  ASSERT_EQ(window->readout().selected().size(), 1U);
  // The selection holds indices into the list of spots, so the index must still lead to the same
  // reflection after the redraw.
  EXPECT_EQ(window->readout().spots()[window->readout().selected()[0]].record.geometry.hkl,
            allowed_111);
}

INSTANTIATE_TEST_SUITE_P(Moves, Thickness_Move_Test, ::testing::ValuesIn(thickness_cases),
                         Row_Name());

TEST_F(Dynamical_Window_Test, OffGivesTheKinematicPictureBackAndAnotherZoneIsSolvedAnew) {
  switch_on();
  dynamical_switch()->click();
  EXPECT_EQ(window->figure().elements, kinematic_elements());
  EXPECT_FALSE(spot(forbidden_002).record.dynamical);
  dynamical_switch()->click();
  // There is no wait after switching back on: the solution kept from the first time is used at
  // once.
  EXPECT_EQ(solves, 1);
  EXPECT_NE(window->figure().elements, kinematic_elements());

  // Along [0 0 1] no zero-layer path reaches the glide-forbidden (2 0 0).
  QSignalSpy solved(&controls->solver(), &Dynamical_Solver::solved);
  Zone_Candidate candidate;
  candidate.zone = {0, 0, 1};
  // Dynamical is still on, so showing the zone starts a solve by itself.
  window->show_zone(candidate);
  ASSERT_TRUE(test::wait_for(solved));
  EXPECT_EQ(solves, 2);
  const Spot_Record& record = spot({2, 0, 0}).record;
  ASSERT_TRUE(record.dynamical && record.dynamical->intensity);
  EXPECT_LT(*record.dynamical->intensity, 1e-9);
  EXPECT_GT(*spot({2, 2, 0}).record.dynamical->intensity, 0.01);
}

TEST_F(Dynamical_Window_Test, AnotherZoneShownWhileSolvingDropsTheOlderAnswer) {
  QSignalSpy solved(&controls->solver(), &Dynamical_Solver::solved);
  dynamical_switch()->click();
  Zone_Candidate candidate;
  candidate.zone = {0, 0, 1};
  // No event loop runs between the click and this call, so the zone changes before the answer for
  // [1 1 0] has been taken in.
  window->show_zone(candidate);
  ASSERT_TRUE(test::wait_for(solved));
  EXPECT_EQ(solves, 2);
  // Both solves ran, but only one answer may be announced; a second signal would mean that the
  // outdated solution had reached the window.
  EXPECT_EQ(solved.size(), 1);
  ASSERT_TRUE(spot({2, 2, 0}).record.dynamical);
  EXPECT_TRUE(spot({2, 2, 0}).record.dynamical->intensity);
  // For [0 0 1] the zero layer needs l = 0, and (1 -1 1) has l = 1. A row for it would show that
  // the solution held is the one for the older zone.
  EXPECT_FALSE(controls->solver().solution()->beam_row(allowed_111));
}

TEST_F(Dynamical_Window_Test, ReadoutGivesTheDynamicalIntensityBesideTheKinematicOne) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  switch_on();
  // Parks the pointer in the corner first, so that the next move is a real change of position onto
  // the spot.
  QTest::mouseMove(canvas(), QPoint(0, 0));
  QTest::mouseMove(canvas(), at(forbidden_002));
  char expected[64];
  // The first number is the kinematic intensity, zero for this reflection, and the second is the
  // core's to four decimals. The 50 is written out, so this text has to change along with
  // default_thickness_nm.
  std::snprintf(expected, sizeof expected, "I = 0.000  I(50 nm) = %.4f",
                core_intensity(forbidden_002, default_thickness_nm));
  EXPECT_NE(window->readout().text().find(expected), std::string::npos) << window->readout().text();
}

TEST_F(Dynamical_Window_Test, AFailedSolutionGivesTheErrorBoxAndTheKinematicPicture) {
  // Takes the place of the counting function, so solves stays at 0 in this test and says nothing
  // about it.
  controls->solver().set_solver([](const Crystal_Structure&, const Bloch_Conditions&) {
    return Result<Bloch_Solution>(failure("g_max holds no beam"));
  });
  QSignalSpy failed(&controls->solver(), &Dynamical_Solver::failed);
  dynamical_switch()->click();
  ASSERT_TRUE(test::wait_for(failed));
  ASSERT_EQ(dialogs.error_boxes.size(), 1U);
  EXPECT_TRUE(dialogs.error_boxes[0].text.contains("g_max holds no beam"));
  EXPECT_FALSE(dynamical_switch()->isChecked());
  EXPECT_EQ(window->figure().elements, kinematic_elements());
}

TEST_F(Dynamical_Window_Test, ThicknessPlotOfTwoClickedSpotsHasTheirCurves) {
  const Thickness_Plot_Window* plot_window = plot_of_two_spots();
  ASSERT_NE(plot_window, nullptr);
  const Thickness_Plot& plot = plot_window->plot();
  EXPECT_EQ(plot.labels, (std::vector<std::string>{"(0 0 2)", "(1 -1 1)"}));
  ASSERT_EQ(plot.curves.curves.size(), 2U);
  ASSERT_EQ(plot.curves.thickness_nm.size(), thickness_plot_samples);
  EXPECT_EQ(plot.curves.thickness_nm.front(), 0.0);
  EXPECT_EQ(plot.curves.thickness_nm.back(), max_thickness_nm);
  // The samples include both ends, so there is one interval fewer than there are samples. If 401
  // samples spanned 200 nm, the step would be 0.5 nm and 137.5 nm would be sample 275. The
  // thicknesses below must fall on samples, which the first check in the loop confirms.
  const double step = max_thickness_nm / static_cast<double>(thickness_plot_samples - 1);
  for (const double t : {0.0, 25.0, 50.0, 137.5, 200.0}) {
    const auto i = static_cast<std::size_t>(std::lround(t / step));
    EXPECT_NEAR(plot.curves.thickness_nm[i], t, 1e-12);
    EXPECT_NEAR(plot.curves.curves[0].intensity[i], core_intensity(forbidden_002, t), 1e-12) << t;
    EXPECT_NEAR(plot.curves.curves[1].intensity[i], core_intensity(allowed_111, t), 1e-12) << t;
  }
  // At zero thickness nothing has been scattered yet, so the forbidden beam starts from nothing.
  EXPECT_LT(plot.curves.curves[0].intensity[0], 1e-12);
  EXPECT_EQ(solves, 1);
}

// Where the two curves lie apart, the saved picture has each curve's colour at its values; the
// window shows the same picture as a file at the screen's resolution.
TEST_F(Dynamical_Window_Test, ThicknessPlotDrawsEachCurveThroughItsValues) {
  const Thickness_Plot_Window* plot_window = plot_of_two_spots();
  ASSERT_NE(plot_window, nullptr);
  const Thickness_Plot& plot = plot_window->plot();
  QTemporaryDir folder;
  const QString path = folder.filePath("plot.png");
  ASSERT_TRUE(save_thickness_plot(plot, path).ok);
  const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
  // The layout must use the resolution the file was saved at, or its points would fall on other
  // pixels of the image.
  const Thickness_Plot_Layout layout = thickness_plot_layout(plot, saved_dots_per_inch);
  int checked = 0;
  for (std::size_t i = 10; i < plot.curves.thickness_nm.size() * 2 / 3; i += 20) {
    const double a = plot.curves.curves[0].intensity[i];
    const double b = plot.curves.curves[1].intensity[i];
    // Where the curves are closer than 5 % of the plotted maximum, one line may cover the other,
    // and the pixel would not tell which curve is drawn there.
    if (std::abs(a - b) < 0.05 * layout.max_intensity) {
      continue;
    }
    for (std::size_t c = 0; c < 2; ++c) {
      const QPoint at =
          layout.at(plot.curves.thickness_nm[i], plot.curves.curves[c].intensity[i]).toPoint();
      const QColor shown = image.pixelColor(at);
      const QColor expected = thickness_curve_colour(c);
      // Adds up the differences of the three channels, which leaves room for smoothed line edges:
      // differences of 10, 15 and 10 give 35 and pass, while a clearly different colour goes over
      // 60.
      EXPECT_LT(std::abs(shown.red() - expected.red()) +
                    std::abs(shown.green() - expected.green()) +
                    std::abs(shown.blue() - expected.blue()),
                60)
          << "curve " << c << " at " << plot.curves.thickness_nm[i] << " nm";
      ++checked;
    }
  }
  // Each sample that is not skipped adds two checks, so at least three samples must count. Without
  // this the test would pass even if the loop skipped them all.
  EXPECT_GE(checked, 6);

  ASSERT_TRUE(save_thickness_plot(plot, path, screen_pixels_per_inch).ok);
  auto* canvas = plot_window->findChild<QWidget*>("thickness_plot_canvas");
  ASSERT_NE(canvas, nullptr);
  // Both images are brought to one pixel format first, so that the comparison turns on the pixels
  // and not on how each image is stored.
  EXPECT_EQ(canvas->grab().toImage().convertToFormat(QImage::Format_RGB32),
            QImage(path).convertToFormat(QImage::Format_RGB32));
}

TEST_F(Dynamical_Window_Test, ThicknessPlotWithoutASpotSelectedSaysSo) {
  switch_on();
  // The solution alone enables the button, so it can be pressed with no spot selected; the answer
  // is then a message and no plot window.
  plot_button()->click();
  EXPECT_EQ(window->findChild<Thickness_Plot_Window*>(), nullptr);
  ASSERT_EQ(dialogs.error_boxes.size(), 1U);
  EXPECT_TRUE(dialogs.error_boxes[0].text.contains("Click one or two spots"));
}

// One file format: the extension of file selects it, and check looks at the bytes that were saved.
struct Plot_File_Case {
  const char* name;
  const char* file;
  // Checks the bytes written against the plot.
  std::function<void(const QByteArray&, const Thickness_Plot&)> check;
};

// The row of the CSV at thickness index `i`, numbers as a reader parses them back.
std::vector<double> csv_row(const QByteArray& bytes, std::size_t i) {
  const QList<QByteArray> lines = bytes.split('\n');
  std::vector<double> values;
  // The added 1 steps over the header line. An index past the end yields an empty line, which
  // splits into a single field read as 0, so the caller's check for three values catches it.
  for (const QByteArray& field : lines.value(static_cast<qsizetype>(i) + 1).split(',')) {
    values.push_back(field.toDouble());
  }
  return values;
}

const Plot_File_Case plot_file_cases[] = {
    {"Png", "plot.png",
     [](const QByteArray& bytes, const Thickness_Plot&) {
       const QImage image = QImage::fromData(bytes, "PNG");
       EXPECT_EQ(image.size(),
                 QSize(static_cast<int>(thickness_plot_width_in * saved_dots_per_inch),
                       static_cast<int>(thickness_plot_height_in * saved_dots_per_inch)));
     }},
    {"Svg", "plot.svg",
     [](const QByteArray& bytes, const Thickness_Plot&) {
       EXPECT_TRUE(bytes.contains("<svg"));
       // The label is found as plain characters, so the SVG must keep its text as text and not as
       // outlines.
       EXPECT_TRUE(bytes.contains("(1 -1 1)"));
     }},
    {"Pdf", "plot.pdf",
     [](const QByteArray& bytes, const Thickness_Plot&) {
       EXPECT_TRUE(bytes.startsWith("%PDF-"));
     }},
    {"Csv", "plot.csv",
     [](const QByteArray& bytes, const Thickness_Plot& plot) {
       EXPECT_TRUE(bytes.startsWith("thickness_nm,\"(0 0 2)\",\"(1 -1 1)\"\n"));
       // One line for the header and one for each sample, the last of them also ended by a
       // newline.
       EXPECT_EQ(bytes.count('\n'), static_cast<qsizetype>(thickness_plot_samples + 1));
       const std::size_t i = thickness_plot_samples / 4;
       const std::vector<double> row = csv_row(bytes, i);
       ASSERT_EQ(row.size(), 3U);
       EXPECT_DOUBLE_EQ(row[0], plot.curves.thickness_nm[i]);
       // The thickness must read back as the same double, while the intensities may lose digits in
       // the text up to 1e-8.
       EXPECT_NEAR(row[1], plot.curves.curves[0].intensity[i], 1e-8);
       EXPECT_NEAR(row[2], plot.curves.curves[1].intensity[i], 1e-8);
     }},
};

class Plot_File_Test : public Dynamical_Window_Test,
                       public ::testing::WithParamInterface<Plot_File_Case> {};

TEST_P(Plot_File_Test, SaveWritesTheChosenFormat) {
  const Plot_File_Case& row = GetParam();
  auto* plot_window = const_cast<Thickness_Plot_Window*>(plot_of_two_spots());
  ASSERT_NE(plot_window, nullptr);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Set before the click, because the save request is answered from it while the click is being
  // handled.
  dialogs.answer = folder.filePath(row.file);
  dialogs.errors_allowed = false;
  plot_window->findChild<QPushButton*>("thickness_save_button")->click();
  ASSERT_EQ(dialogs.save_requests.size(), 1U);
  EXPECT_EQ(dialogs.save_requests[0].filters, Thickness_Plot_Window::save_filters());
  QFile file(*dialogs.answer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  row.check(file.readAll(), plot_window->plot());
}

INSTANTIATE_TEST_SUITE_P(Formats, Plot_File_Test, ::testing::ValuesIn(plot_file_cases), Row_Name());

TEST_F(Dynamical_Window_Test, SavingUnderAnotherExtensionGivesTheErrorBoxAndWritesNothing) {
  // The helper returns a pointer to const, but save() changes the window. The window itself was
  // not created const, so the cast is allowed.
  auto* plot_window = const_cast<Thickness_Plot_Window*>(plot_of_two_spots());
  ASSERT_NE(plot_window, nullptr);
  QTemporaryDir folder;
  dialogs.answer = folder.filePath("plot.txt");
  plot_window->save();
  ASSERT_EQ(dialogs.error_boxes.size(), 1U);
  EXPECT_TRUE(dialogs.error_boxes[0].text.contains("plot.txt"));
  // Not even an empty file may be left behind, so the extension has to be refused before the path
  // is opened for writing.
  EXPECT_FALSE(QFile::exists(*dialogs.answer));
}

}  // namespace
}  // namespace orlenta
