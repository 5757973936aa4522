/*
 * Drives the output window as a user would, with fake dialogs in place of real ones, and checks
 * its header text, layout, painting, endings, saving and indexing. The base fixture holds the
 * state, the result and the fakes; a test changes the state first, since the pattern is computed
 * from it when the window is made. The answers of the fakes must be set before the click or call
 * that asks for them, and their records of requests are read afterwards. Tests of the blocking run
 * act on the window from a zero-delay timer, which fires once the window's event loop runs.
 */
#include "output/output_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "captured_stderr.h"
#include "crystal/miller_index.h"
#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "figure/figure_renderer.h"
#include "figure/pattern_figure.h"
#include "figure/ring_figure.h"
#include "figure/save_figure.h"
#include "form_builder.h"
#include "output/figure_canvas.h"
#include "output/spot_rings.h"
#include "pattern_fixtures.h"
#include "physics/compute_pattern.h"
#include "session/name_setting.h"
#include "session/state_computation.h"
#include "table_rows.h"
#include "wait.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;  // found by argument-dependent lookup for the rows here
using test::Row_Name;

// Ends a test's event loops with a failure instead of hanging when a handler fails to stop them.
class Loop_Watchdog {
 public:
  // The guard has to be declared before the call that blocks and live until it returns. Its timer
  // is a member, so leaving the scope cancels it and a loop that ended in time adds no failure.
  Loop_Watchdog() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      ADD_FAILURE() << "the window's event loop did not end";
      // The failure alone would leave the loop running, so the loop is also told to exit and the
      // test can go on to its remaining checks.
      QCoreApplication::exit(1);
    });
    timer_.start(20000);
  }

 private:
  QTimer timer_;
};

// Finds the window by its object name among the top-level widgets, for tests in which the blocking
// run makes the window itself and hands out no pointer. Null means that no such window exists,
// which is how a test checks that the run left none behind.
Output_Window* find_output_window() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "output_window") {
      return qobject_cast<Output_Window*>(widget);
    }
  }
  return nullptr;
}

// The state as the retry loop hands it over: names set from the codes, then the computation.
Diffraction_Result compute(Parameter_State& state) {
  // The names are written into the caller's state, so a test that changes a system or lattice code
  // gets the matching names in the header without setting them by hand.
  set_names(state);
  return compute_pattern(state).result;
}

class Output_Window_Test : public ::testing::Test {
 protected:
  // Computes the result anew from the state as it stands now, so changes to the state belong
  // before this call. The result stays in the fixture for building the figure a test expects. The
  // window writes to the state, for example its retry flag, so the state must outlive it; as a
  // fixture member it does.
  std::unique_ptr<Output_Window> make_window() {
    result = compute(state);
    return std::make_unique<Output_Window>(state, result, dialogs, zone_dialogs);
  }

  Parameter_State state;
  Diffraction_Result result;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
};

// Header lines

struct Header_Row {
  const char* name;
  const char* text;
};

// A value set as a whole number prints without a point, as in "a = 1"; the unit stands once per
// row, on its last label.
TEST_F(Output_Window_Test, HeaderOfTheDefaultsShowsWholeNumbers) {
  const auto window = make_window();
  const Header_Row rows[] = {
      {"Crystal_Type", "Triclinic / Primitive"},
      {"Const_a", "a = 1"},
      {"Const_b", "b = 1"},
      {"Const_c", "c = 1 (nm)"},
      {"Const_alpha", "α = 60"},
      {"Const_beta", "β = 70"},
      {"Const_gamma", "γ = 80 (deg)"},
      {"AccVoltage", "Acceleration Voltage = 100 kV"},
      {"CameraConst", "Camera Constant = 1 m"},
      {"IncidentD", "Incident Beam Direction = ( 1 1 1 )"},
  };
  for (const Header_Row& row : rows) {
    const auto* label = window->findChild<QLabel*>(row.name);
    ASSERT_NE(label, nullptr) << row.name;
    EXPECT_EQ(label->text(), QString::fromUtf8(row.text)) << row.name;
  }
}

struct Header_Case {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture; all they change is the
  // state they are given.
  void (*set_up)(Parameter_State&);
  const char* label;
  const char* text;
};

class Header_Text_Test : public Output_Window_Test,
                         public ::testing::WithParamInterface<Header_Case> {};

TEST_P(Header_Text_Test, ShowsTheValueInHeaderForm) {
  // This must come before the window is made, because the names in the header are derived from the
  // codes at that moment.
  GetParam().set_up(state);
  const auto window = make_window();
  const auto* label = window->findChild<QLabel*>(GetParam().label);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8(GetParam().text));
}

// A number keeps whether it was whole or floating: an alpha of whole 90 reads "90", while a
// floating 90.0 reads "90.0". Very small and very large values turn to exponents of at least two
// digits, so 1e-5 reads "1e-05" and 1e16 reads "1e+16".
const Header_Case header_cases[] = {
    {"TypedLengthShowsAPoint", [](Parameter_State& s) { s.a = Number::floating(1.0); }, "Const_a",
     "a = 1.0"},
    {"TypedVoltageShowsAPoint", [](Parameter_State& s) { s.accvolt = Number::floating(100.0); },
     "AccVoltage", "Acceleration Voltage = 100.0 kV"},
    {"TypedFractionalLength", [](Parameter_State& s) { s.c = Number::floating(0.543); }, "Const_c",
     "c = 0.543 (nm)"},
    {"FixedCubicAngleIsWhole",
     [](Parameter_State& s) {
       s.System_No = system_code::cubic;
       s.alpha = Number::whole(90);
     },
     "Const_alpha", "α = 90"},
    {"TypedCubicAngleIsFloating",
     [](Parameter_State& s) {
       s.System_No = system_code::cubic;
       s.alpha = Number::floating(90.0);
     },
     "Const_alpha", "α = 90.0"},
    {"HexagonalGammaCarriesTheUnit",
     [](Parameter_State& s) {
       s.System_No = system_code::hexagonal;
       s.alpha = Number::whole(90);
       s.beta = Number::whole(90);
       s.gamma = Number::whole(120);
     },
     "Const_gamma", "γ = 120 (deg)"},
    {"TrigonalHexagonalSettingNamesBothWithAHyphen",
     [](Parameter_State& s) {
       s.System_No = system_code::trigonal;
       s.bravais = lattice_code::hexagonal_setting;
     },
     "Crystal_Type", "Trigonal / Hexagonal-Setting"},
    {"CubicFaceCentred",
     [](Parameter_State& s) {
       s.System_No = system_code::cubic;
       s.bravais = lattice_code::face_centred;
     },
     "Crystal_Type", "Cubic / Face Centered"},
    {"NegativeBeamIndexHasAPlainMinus",
     [](Parameter_State& s) {
       s.incident_h = -1;
       s.incident_k = 1;
       s.incident_l = 0;
     },
     "IncidentD", "Incident Beam Direction = ( -1 1 0 )"},
    {"SmallCameraConstantHasATwoDigitExponent",
     [](Parameter_State& s) { s.cameraC = Number::floating(1e-5); }, "CameraConst",
     "Camera Constant = 1e-05 m"},
    {"LengthOfTenToTheSixteenUsesExponentNotation",
     [](Parameter_State& s) { s.b = Number::floating(1e16); }, "Const_b", "b = 1e+16"},
};

INSTANTIATE_TEST_SUITE_P(Values, Header_Text_Test, ::testing::ValuesIn(header_cases), Row_Name());

// Layout

struct Placed_Label {
  const char* name;
  // A count of characters, turned into pixels with the label font, so the expected width follows
  // the font in use; x and y are pixels inside the window.
  int width_chars;
  int x;
  int y;
};

// The order of the rows counts as well as their values: the stacking test takes it as the order in
// which the labels are made. Sorting the table by place or name would break that test.
constexpr Placed_Label header_layout[] = {
    {"Crystal_Type", 50, 40, 10}, {"Const_a", 11, 50, 35},     {"Const_b", 11, 150, 35},
    {"Const_c", 16, 250, 35},     {"Const_alpha", 11, 50, 60}, {"Const_beta", 11, 150, 60},
    {"Const_gamma", 16, 250, 60}, {"AccVoltage", 32, 400, 10}, {"CameraConst", 32, 400, 35},
    {"IncidentD", 32, 400, 60},
};

TEST_F(Output_Window_Test, WindowHasItsTitleGeometryAndBackground) {
  const auto window = make_window();
  EXPECT_EQ(window->objectName(), "output_window");
  EXPECT_EQ(window->windowTitle(), "Electron Beam Diffraction Pattern");
  // The outer corner sits at the place, the inside has the size.
  EXPECT_EQ(window->pos(), QPoint(60, 30));
  EXPECT_EQ(window->size(), QSize(700, 750));
  // Grabbing renders the window without showing it. The two sampled points lie on bare background:
  // (10, 725) is in the foot left of the buttons, which start at x 470, and (690, 400) is right of
  // the canvas, which ends before x 650.
  const QImage picture = window->grab().toImage();
  EXPECT_EQ(picture.pixelColor(10, 725), QColor("#dafaee"));
  EXPECT_EQ(picture.pixelColor(690, 400), QColor("#dafaee"));
}

TEST_F(Output_Window_Test, HeaderLabelsArePlacedByCharacterWidthsInLabelStyle) {
  const auto window = make_window();
  const QFont label_font = style_font(Style::Label);
  for (const Placed_Label& row : header_layout) {
    const auto* label = window->findChild<QLabel*>(row.name);
    ASSERT_NE(label, nullptr) << row.name;
    EXPECT_EQ(label->pos(), QPoint(row.x, row.y)) << row.name;
    EXPECT_EQ(label->width(), box_width(label_font, row.width_chars)) << row.name;
    EXPECT_EQ(label->font(), label_font) << row.name;
    EXPECT_TRUE(label->alignment() & Qt::AlignLeft) << row.name;
    // The window is never shown here, so plain isVisible would be false for each label. This asks
    // whether the label would show if the window did.
    EXPECT_TRUE(label->isVisibleTo(window.get())) << row.name;
  }
}

// Qt lists children in the order they were made and stacks later siblings above earlier ones, so
// the list of names stands for the stacking.
TEST_F(Output_Window_Test, WidgetsAreMadeInOrderSoThatLaterOnesLieAbove) {
  const auto window = make_window();
  QStringList made;
  for (const QObject* child : window->children()) {
    // Layout objects, timers and unnamed widgets are passed over. A new named child of the window
    // therefore needs its place in the expected list.
    if (child->isWidgetType() && !child->objectName().isEmpty()) {
      made.append(child->objectName());
    }
  }
  QStringList expected;
  for (const Placed_Label& row : header_layout) {
    expected.append(row.name);
  }
  // The readout line, made last, lies in free space and covers nothing.
  expected << "canvas"
           << "save_button"
           << "retry_button"
           << "quit_button"
           << "index_button"
           << "image_button"
           << "tilt_button"
           << "image_controls"
           << "image_phases_button"
           << "calibration_controls"
           << "readout_label";
  EXPECT_EQ(made, expected);
}

TEST_F(Output_Window_Test, CanvasShowsThePatternFigureAtOneHundredPixelsPerInch) {
  const auto window = make_window();
  const auto* canvas = window->findChild<Figure_Canvas*>("canvas");
  ASSERT_NE(canvas, nullptr);
  // At 100 pixels per inch the 600 pixel square shows a figure of 6 by 6 inches.
  EXPECT_EQ(canvas->geometry(), QRect(50, 90, 600, 600));
  EXPECT_EQ(canvas->pixels_per_inch(), 100.0);

  const Figure expected = build_pattern_figure(result, state);
  EXPECT_EQ(window->figure().elements, expected.elements);
  EXPECT_EQ(window->figure().range, expected.range);
  EXPECT_EQ(window->figure().grid, expected.grid);

  QImage painted(600, 600, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before painting; otherwise the
  // comparison could depend on leftover memory.
  painted.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is read, since painting must be finished
    // by then.
    QPainter painter(&painted);
    paint_figure(painter, expected, 100.0);
  }
  // Images of different formats never compare equal, so the grabbed one is converted first. The
  // cast is needed because grab is not a const method.
  const QImage shown =
      const_cast<Figure_Canvas*>(canvas)->grab().toImage().convertToFormat(painted.format());
  EXPECT_EQ(shown, painted);
}

// A tilted crystal with the Kikuchi switch on: the canvas shows the figure's Laue circle and
// Kikuchi lines, painted as in a saved file.
TEST_F(Output_Window_Test, CanvasShowsTheKikuchiLinesOfATiltedCrystal) {
  state.kikuchi = 1;
  state.tilt_x_deg = 0.5;
  state.tilt_y_deg = -0.5;
  const auto window = make_window();
  const Figure expected = build_pattern_figure(result, state);
  // Guards the next comparison: two empty lists of paths would be equal and prove nothing.
  EXPECT_GT(expected.paths.size(), 1U);
  EXPECT_EQ(window->figure().paths, expected.paths);
}

// With the Rings switch the canvas shows the crystal's rings in place of the spots, and the
// readout has no spot to read.
TEST_F(Output_Window_Test, CanvasShowsTheRingsOfTheRingsSwitch) {
  // The whole state is replaced, so the switch is set after it and not before.
  state = test::cubic_f_state();
  state.rings = 1;
  const auto window = make_window();
  // The rings are computed on their own from the same result and state, with null for the
  // structure because this window was made without one.
  const std::vector<Powder_Ring> rings = pattern_rings(result, state, nullptr).value();
  const Figure expected =
      build_pattern_figure(result, state, switches_of(state), nullptr, {}, &rings);
  // Without rings in the expected figure the comparison below would pass on two empty lists.
  ASSERT_FALSE(expected.rings.empty());
  EXPECT_EQ(window->figure().rings, expected.rings);
  EXPECT_EQ(window->figure().elements, expected.elements);
  EXPECT_TRUE(window->readout().spots().empty());
}

struct Placed_Button {
  const char* name;
  const char* text;
  int x;
  int y;
};

TEST_F(Output_Window_Test, ButtonsStandAtTheFootInButtonStyle) {
  const auto window = make_window();
  const Placed_Button rows[] = {
      {"save_button", "Save", 470, 700},
      {"retry_button", "ReTry", 540, 700},
      {"quit_button", "QUIT", 610, 700},
  };
  const QFont button_font = style_font(Style::Button);
  for (const Placed_Button& row : rows) {
    const auto* button = window->findChild<QPushButton*>(row.name);
    ASSERT_NE(button, nullptr) << row.name;
    EXPECT_EQ(button->text(), row.text) << row.name;
    EXPECT_EQ(button->pos(), QPoint(row.x, row.y)) << row.name;
    EXPECT_GE(button->width(), char_width(button_font, 5)) << row.name;
    EXPECT_EQ(button->font(), button_font) << row.name;
    // The right edge of a QRect is x + width - 1, so the QUIT button at x 610 may be at most 91
    // pixels wide. A larger font or longer text would show up here first.
    EXPECT_LE(button->geometry().right(), 700) << row.name;
  }
}

// ReTry, QUIT and the close request

struct Ending_Case {
  const char* name;
  void (*act)(Output_Window&);
  // Set to the opposite of the expected outcome, so that a handler which leaves the flag alone
  // fails.
  Whole flag_before;
  Whole flag_after;
};

// Sends a real press and release, so the button's connection is tested along with the handler
// behind it. A missing button ends this helper with a failure, but the caller carries on after it.
void click(Output_Window& window, const char* button) {
  auto* target = window.findChild<QPushButton*>(button);
  ASSERT_NE(target, nullptr);
  QTest::mouseClick(target, Qt::LeftButton);
}

class Ending_Test : public Output_Window_Test, public ::testing::WithParamInterface<Ending_Case> {};

TEST_P(Ending_Test, SetsRetryFlagAndRunOutputWindowReturnsWithTheWindowGone) {
  result = compute(state);
  state.RetryFlag = GetParam().flag_before;
  QPointer<Output_Window> shown;
  // Queued before the blocking call below, as nothing after that call runs until the window has
  // ended. The pointer is captured by reference and turns null by itself when the window is
  // destroyed.
  QTimer::singleShot(0, [&] {
    shown = find_output_window();
    // A failed assertion leaves the lambda and not the test, so no ending is triggered; the
    // watchdog then stops the loop.
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    GetParam().act(*shown);
  });
  const Loop_Watchdog watchdog;
  run_output_window(state, result, dialogs, zone_dialogs);
  EXPECT_EQ(state.RetryFlag, GetParam().flag_after);
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(find_output_window(), nullptr);
  EXPECT_TRUE(dialogs.save_requests.empty());
}

// The last two rows differ in what Qt does: close() also hides the window once the event is
// accepted, while a close event sent directly reaches the handler and nothing more. The window has
// to end the run in both cases.
const Ending_Case ending_cases[] = {
    {"ReTryButton", [](Output_Window& w) { click(w, "retry_button"); }, 0, 1},
    {"QuitButton", [](Output_Window& w) { click(w, "quit_button"); }, 1, 0},
    {"WindowClose", [](Output_Window& w) { w.close(); }, 1, 0},
    {"CloseEventFromTheWindowManager",
     [](Output_Window& w) {
       QCloseEvent request;
       QApplication::sendEvent(&w, &request);
     },
     1, 0},
};

INSTANTIATE_TEST_SUITE_P(Handlers, Ending_Test, ::testing::ValuesIn(ending_cases), Row_Name());

struct Handler_Case {
  const char* name;
  void (Output_Window::*handler)();
  Whole flag_after;
};

class Handler_Test : public Output_Window_Test,
                     public ::testing::WithParamInterface<Handler_Case> {};

// The window is made on the heap because the handler has it destroyed. Directly after the call it
// is hidden but still exists; its destruction comes later, when events are processed. That lets
// the handler return to code which still uses the window.
TEST_P(Handler_Test, AsksTheLoopToStopThenDestroysTheWindow) {
  result = compute(state);
  // Gives the other flag value, 0 for an expected 1 and 1 for an expected 0, so the handler must
  // really write it.
  state.RetryFlag = 1 - GetParam().flag_after;
  QPointer<Output_Window> window = new Output_Window(state, result, dialogs, zone_dialogs);
  window->show();
  QStringList events;
  QObject::connect(window, &Output_Window::stop_requested, [&] { events << "stop"; });
  QObject::connect(window, &QObject::destroyed, [&] { events << "destroyed"; });
  (window->*GetParam().handler)();
  EXPECT_EQ(state.RetryFlag, GetParam().flag_after);
  ASSERT_FALSE(window.isNull());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(test::wait_until_destroyed(window));
  // Does nothing when the window is already gone, as deleting null is harmless. If the wait ran
  // out, it frees the window before the local list of events that its signals write to.
  delete window.data();
  EXPECT_EQ(events, QStringList({"stop", "destroyed"}));
}

const Handler_Case handler_cases[] = {
    {"Retry", &Output_Window::retry, 1},
    {"End", &Output_Window::end, 0},
};

INSTANTIATE_TEST_SUITE_P(Direct, Handler_Test, ::testing::ValuesIn(handler_cases), Row_Name());

// Save

class Save_Test : public Output_Window_Test {
 protected:
  // A fatal failure here keeps the test body from running without a folder. The folder and its
  // contents are removed with the fixture.
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  QString path(const QString& name) const { return folder.filePath(name); }

  // Hidden entries are included, so a temporary file left behind by a save, or by a failed one,
  // shows up in the comparison.
  QStringList folder_entries() const {
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QTemporaryDir folder;
};

TEST_F(Save_Test, CancelWritesNothingAndShowsNothing) {
  const auto window = make_window();
  // An empty answer stands for a dialog that was cancelled.
  dialogs.answer = std::nullopt;
  window->save();
  ASSERT_EQ(dialogs.save_requests.size(), 1U);
  EXPECT_TRUE(folder_entries().isEmpty());
  EXPECT_TRUE(dialogs.error_boxes.empty());
}

TEST_F(Save_Test, DialogIsTitledSaveFigWithPngDefaultAndFileTypesInOrder) {
  const auto window = make_window();
  window->save();
  ASSERT_EQ(dialogs.save_requests.size(), 1U);
  const auto& request = dialogs.save_requests.front();
  EXPECT_EQ(request.parent, window.get());
  EXPECT_EQ(request.title, "Save Fig");
  EXPECT_EQ(request.default_suffix, "png");
  EXPECT_EQ(request.filters,
            QStringList({"PNG files (*.png)", "JPEG files (*.jpg)", "TIFF files (*.tif)",
                         "SVG files (*.svg)", "PDF files (*.pdf)", "All files (*.*)"}));
}

struct Format_Case {
  const char* name;
  const char* file;
  const char* format;  // as QImageReader names it
};

class Save_Format_Test : public Save_Test, public ::testing::WithParamInterface<Format_Case> {};

TEST_P(Save_Format_Test, WritesTheFormatOfTheExtensionAtFourHundredDotsPerInch) {
  const auto window = make_window();
  dialogs.answer = path(GetParam().file);
  window->save();
  EXPECT_TRUE(dialogs.error_boxes.empty());
  QImageReader reader(*dialogs.answer);
  EXPECT_EQ(reader.format(), GetParam().format);
  // Cropped to the drawn content plus a narrow margin, at 400 dots per inch.
  const QRectF bounds = drawn_bounds(window->figure(), 400.0);
  EXPECT_GE(reader.size().width(), static_cast<int>(bounds.width()));
  EXPECT_LE(reader.size().width(), static_cast<int>(bounds.width()) + 200);
  EXPECT_GE(reader.size().height(), static_cast<int>(bounds.height()));
  EXPECT_LE(reader.size().height(), static_cast<int>(bounds.height()) + 200);
  EXPECT_EQ(folder_entries(), QStringList({GetParam().file}));
}

const Format_Case format_cases[] = {
    {"Png", "pattern.png", "png"},
    {"Jpeg", "pattern.jpg", "jpeg"},
    {"Tiff", "pattern.tif", "tiff"},
};

INSTANTIATE_TEST_SUITE_P(Extensions, Save_Format_Test, ::testing::ValuesIn(format_cases),
                         Row_Name());

TEST_F(Save_Test, TwoNamesGiveTheSamePicture) {
  const auto window = make_window();
  dialogs.answer = path("first.png");
  window->save();
  dialogs.answer = path("second.png");
  window->save();
  const QImage first(path("first.png"));
  // Two images that failed to load are both null and compare equal, so the first must be shown to
  // hold a picture.
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(QImage(path("second.png")), first);
}

TEST_F(Save_Test, SavingUnderAnExistingNameWritesThePictureOverIt) {
  const auto window = make_window();
  {
    // The scope closes the file, so its bytes are written out and no handle is open when the
    // window saves over it.
    QFile stale(path("pattern.png"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("not a picture");
  }
  dialogs.answer = path("pattern.png");
  window->save();
  const QImage once(*dialogs.answer);
  ASSERT_FALSE(once.isNull());
  // The answer is unchanged, so this save replaces a real picture, where the first one replaced
  // bytes that were none.
  window->save();
  EXPECT_EQ(QImage(*dialogs.answer), once);
  EXPECT_TRUE(dialogs.error_boxes.empty());
  EXPECT_EQ(folder_entries(), QStringList({"pattern.png"}));
}

TEST_F(Save_Test, UnwritableFolderShowsOneErrorBoxNamingTheFileAndTheWindowStaysUsable) {
  const auto window = make_window();
  {
    // A regular file used as a folder makes the path impossible to write for any user, whereas
    // permission bits would not stop an administrator.
    QFile not_a_folder(path("afile"));
    ASSERT_TRUE(not_a_folder.open(QIODevice::WriteOnly));
    not_a_folder.write("a regular file");
  }
  const QString unwritable = path("afile/x.png");
  dialogs.answer = unwritable;
  QStringList warnings;
  {
    // The capture spans the window's save alone; the direct save further down fails too, and its
    // output must not be counted.
    const test::Captured_Stderr capture;
    window->save();
    warnings = QString::fromStdString(capture.text()).split('\n', Qt::SkipEmptyParts);
  }
  ASSERT_EQ(dialogs.error_boxes.size(), 1U);
  const auto& box = dialogs.error_boxes.front();
  EXPECT_EQ(box.parent, window.get());
  EXPECT_EQ(box.title, "Error");
  EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(unwritable))) << box.text.toStdString();
  // Repeats the failing save directly to learn the reason, so the test doesn't fix the wording of
  // the message, just that the box passes it on.
  const QString reason = save_figure(window->figure(), unwritable).error;
  ASSERT_FALSE(reason.isEmpty());
  EXPECT_TRUE(box.text.contains(reason)) << box.text.toStdString();
  EXPECT_EQ(warnings.filter(QDir::toNativeSeparators(unwritable)).size(), 1) << "report on stderr";
  EXPECT_EQ(folder_entries(), QStringList({"afile"}));

  dialogs.answer = path("x.png");
  window->save();
  // The count is still the one from the failed save, so the successful save added no box.
  EXPECT_EQ(dialogs.error_boxes.size(), 1U);
  EXPECT_FALSE(QImage(path("x.png")).isNull());
}

// The extension names no picture format, so the save fails although the folder can be written. The
// earlier bytes must survive, which rules out opening the target for writing before the format is
// known to work.
TEST_F(Save_Test, FailedSaveLeavesAnExistingFileIntact) {
  const auto window = make_window();
  const QByteArray precious = "an earlier file of that name";
  {
    QFile existing(path("keep.nowriter"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(precious);
  }
  dialogs.answer = path("keep.nowriter");
  window->save();
  ASSERT_EQ(dialogs.error_boxes.size(), 1U);
  EXPECT_EQ(dialogs.error_boxes.front().title, "Error");
  QFile existing(path("keep.nowriter"));
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), precious);
  EXPECT_EQ(folder_entries(), QStringList({"keep.nowriter"}));
}

struct Save_In_Loop_Case {
  const char* name;
  const char* file;  // below the test folder
  bool written;
};

class Save_In_Loop_Test : public Save_Test,
                          public ::testing::WithParamInterface<Save_In_Loop_Case> {};

TEST_P(Save_In_Loop_Test, WindowStaysOpenAfterSaveUntilQuit) {
  result = compute(state);
  {
    // Makes the path of the failing row impossible, as its folder part is this regular file; the
    // other row doesn't touch it.
    QFile not_a_folder(path("afile"));
    ASSERT_TRUE(not_a_folder.open(QIODevice::WriteOnly));
  }
  dialogs.answer = path(GetParam().file);
  bool open_after_save = false;
  QTimer::singleShot(0, [&] {
    QPointer<Output_Window> shown = find_output_window();
    ASSERT_FALSE(shown.isNull());
    click(*shown, "save_button");
    // The click returns after the save is done, as the fake dialog answers at once. The pointer is
    // checked first because it would be null had the save destroyed the window.
    open_after_save = !shown.isNull() && shown->isVisible();
    ASSERT_FALSE(shown.isNull());
    // The flag is still 1 after the save, so the 0 found once the run has returned comes from the
    // QUIT click.
    EXPECT_EQ(state.RetryFlag, 1);
    click(*shown, "quit_button");
  });
  const Loop_Watchdog watchdog;
  run_output_window(state, result, dialogs, zone_dialogs);
  EXPECT_TRUE(open_after_save);
  EXPECT_EQ(state.RetryFlag, 0);
  EXPECT_EQ(dialogs.save_requests.size(), 1U);
  EXPECT_EQ(QFile::exists(*dialogs.answer), GetParam().written);
  EXPECT_EQ(dialogs.error_boxes.size(), GetParam().written ? 0U : 1U);
}

const Save_In_Loop_Case save_in_loop_cases[] = {
    {"Written", "pattern.png", true},
    {"Failed", "afile/pattern.png", false},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, Save_In_Loop_Test, ::testing::ValuesIn(save_in_loop_cases),
                         Row_Name());

// Index

TEST_F(Output_Window_Test, IndexButtonStandsInFreeSpaceInButtonStyle) {
  const auto window = make_window();
  const auto* button = window->findChild<QPushButton*>("index_button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Index");
  EXPECT_EQ(button->font(), style_font(Style::Button));
  EXPECT_GE(button->width(), char_width(style_font(Style::Button), 5));
  EXPECT_TRUE(window->rect().contains(button->geometry()));
  EXPECT_TRUE(button->isVisibleTo(window.get()));
  // Below the canvas, and clear of every other widget of the window.
  EXPECT_GT(button->y(), window->findChild<Figure_Canvas*>("canvas")->geometry().bottom());
  // Goes through the children of every kind, named or not, so a widget added later over the button
  // fails here too. The cast gives null for children that are not widgets.
  for (const QObject* child : window->children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && widget != button) {
      EXPECT_FALSE(widget->geometry().intersects(button->geometry()))
          << widget->objectName().toStdString();
    }
  }
}

TEST_F(Output_Window_Test, IndexDialogWritesFourIndicesOnHexagonalAxesWithFourIndexOn) {
  struct Row {
    const char* name;
    Whole system_no;
    Whole fidx;
    Index_Notation notation;
  };
  const Row rows[] = {
      {"HexagonalFourIndex", system_code::hexagonal, 1, Index_Notation::four},
      {"HexagonalThreeIndex", system_code::hexagonal, 0, Index_Notation::three},
      {"CubicIgnoresTheSwitch", system_code::cubic, 1, Index_Notation::three},
  };
  for (const Row& row : rows) {
    // Hexagonal axes need a gamma of 120 degrees, and the cubic row takes 90, so each cell agrees
    // with its system.
    const double gamma = row.system_no == system_code::hexagonal ? 120 : 90;
    state =
        test::form_for(test::request().system(row.system_no).cell({0.4, 0.4, 0.4, 90, 90, gamma}));
    state.fidx = row.fidx;
    // The record grows with each search, so it is emptied to let every row expect exactly one
    // entry.
    zone_dialogs.zone_notations.clear();
    const auto window = make_window();
    click(*window, "index_button");
    ASSERT_EQ(zone_dialogs.zone_notations.size(), 1U) << row.name;
    EXPECT_EQ(zone_dialogs.zone_notations[0], row.notation) << row.name;
  }
}

// Face-centred cubic a = 0.4 nm at 200 kV: {111} at 10.87 mm and {200} at 12.55 mm, 54.7
// degrees apart, are spots of a <110> zone.
class Index_Test : public Output_Window_Test {
 protected:
  void SetUp() override {
    state = test::form_for(test::request().cubic(0.4, lattice_code::face_centred).voltage(200));
    state.accvolt_last = state.accvolt;
    // Two distances in mm and the angle between them in degrees. With lambda L of about 2.51 nm
    // mm, R = lambda L / d gives 2.51 / 0.231 = 10.87 for {111} and 2.51 / 0.2 = 12.55 for {200}.
    // The cosine of the angle is 1 / sqrt(3), hence 54.7.
    zone_dialogs.typed_spots = {{10.87, 12.55}, {54.7}};
  }
};

TEST_F(Index_Test, ChosenCandidateRedrawsThePatternOfItsZoneWithItsSpotsRinged) {
  const auto window = make_window();
  // Picks the first candidate. It is set before the click, since the dialog is answered while the
  // click is being handled.
  zone_dialogs.zone_choice = 0;
  click(*window, "index_button");
  ASSERT_EQ(zone_dialogs.zone_searches.size(), 1U);
  ASSERT_TRUE(zone_dialogs.zone_searches[0]) << zone_dialogs.zone_searches[0].error();
  ASSERT_FALSE(zone_dialogs.zone_searches[0].value().empty());
  const Zone_Candidate chosen = zone_dialogs.zone_searches[0].value()[0];

  // The pattern of the zone, computed afresh from the pass's parameters.
  Parameter_State expected_state = state;
  expected_state.incident_h = chosen.zone.u;
  expected_state.incident_k = chosen.zone.v;
  expected_state.incident_l = chosen.zone.w;
  // The window draws the pattern of a zone with this value, so the expected figure must use it as
  // well for the elements to match.
  expected_state.spotD = Number::whole(10);
  const Diffraction_Result zone_result = compute_pattern(expected_state).result;
  const Figure expected = build_pattern_figure(zone_result, expected_state);
  EXPECT_EQ(window->figure().elements, expected.elements);
  EXPECT_EQ(window->figure().range, expected.range);
  EXPECT_EQ(window->figure().notes, expected.notes);

  // ReTry starts from the zone shown, and the header names it.
  EXPECT_EQ(state.incident_h, chosen.zone.u);
  EXPECT_EQ(state.incident_k, chosen.zone.v);
  EXPECT_EQ(state.incident_l, chosen.zone.w);
  EXPECT_EQ(state.incident_h_last, chosen.zone.u);
  EXPECT_EQ(state.incident_l_last, chosen.zone.w);
  EXPECT_EQ(window->findChild<QLabel*>("IncidentD")->text(),
            QString("Incident Beam Direction = ( %1 %2 %3 )")
                .arg(chosen.zone.u)
                .arg(chosen.zone.v)
                .arg(chosen.zone.w));

  // One ring on each measured spot, at that spot's place on the canvas.
  const auto* canvas = window->findChild<Figure_Canvas*>("canvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->geometry(), QRect(50, 90, 600, 600));
  // The rings are a child of the canvas, so their centres are in canvas pixels and compare
  // directly with places computed from the figure's layout.
  const auto* rings = canvas->findChild<Spot_Rings*>("spot_rings");
  ASSERT_NE(rings, nullptr);
  // The rings lie over the canvas, so the mouse has to pass through them for the canvas to go on
  // receiving its moves.
  EXPECT_TRUE(rings->testAttribute(Qt::WA_TransparentForMouseEvents));
  const std::vector<QPointF> centres = rings->pixel_centres();
  ASSERT_EQ(centres.size(), chosen.spots.size());
  const Figure_Layout layout = figure_layout(expected, 100.0);
  for (std::size_t s = 0; s < chosen.spots.size(); ++s) {
    const Miller_Index& g = chosen.spots[s];
    bool found = false;
    // The indices and the spots are parallel lists, one row per spot drawn. The row whose indices
    // match gives the place, and centre s must belong to spot s of the candidate, so order is
    // checked too.
    for (std::size_t row = 0; row < zone_result.indices.size(); ++row) {
      if (miller_of(zone_result.indices[row], zone_result.hkl_order) == g) {
        found = true;
        const Spot& spot = zone_result.diff_spot[row];
        EXPECT_EQ(centres[s], layout.to_device(spot.x, spot.y));
      }
    }
    EXPECT_TRUE(found) << g.h << " " << g.k << " " << g.l;
  }
}

TEST_F(Index_Test, CancelLeavesThePatternAndTheState) {
  const auto window = make_window();
  // Copies are taken before the click, since a later look at the window or the state would compare
  // it with itself.
  const Figure before = window->figure();
  const Parameter_State state_before = state;
  click(*window, "index_button");
  ASSERT_EQ(zone_dialogs.zone_searches.size(), 1U);
  EXPECT_EQ(window->figure().elements, before.elements);
  EXPECT_EQ(state.incident_h, state_before.incident_h);
  EXPECT_EQ(state.incident_k, state_before.incident_k);
  EXPECT_EQ(state.incident_l, state_before.incident_l);
  // The search goes down through all levels, so it would find rings lying inside the canvas.
  EXPECT_EQ(window->findChild<Spot_Rings*>("spot_rings"), nullptr);
}

TEST_F(Index_Test, SavedFigureOfTheZoneShownCarriesNoRings) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto window = make_window();
  zone_dialogs.zone_choice = 0;
  click(*window, "index_button");
  // The rings must be on the screen when the save runs; otherwise their absence from the file
  // would show nothing.
  ASSERT_NE(window->findChild<Spot_Rings*>("spot_rings"), nullptr);
  dialogs.answer = folder.filePath("zone.png");
  window->save();
  QImage saved(*dialogs.answer);
  ASSERT_FALSE(saved.isNull());
  const QString plain = folder.filePath("plain.png");
  // Saves the window's figure directly, without the canvas, at the same resolution. Equal pictures
  // mean that the window's own save added nothing from the overlay.
  ASSERT_TRUE(save_figure(window->figure(), plain, saved_dots_per_inch).ok);
  EXPECT_EQ(saved, QImage(plain));
}

}  // namespace
}  // namespace orlenta
