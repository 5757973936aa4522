/*
 * Checks where the input window puts its widgets, what they show and which one lies on top, stage
 * by stage. The tests drive the window through the fixture in a fixed order: choose_system brings
 * up the lattice buttons, choose_lattice then brings up the form, and press_run closes it.
 * Expected places are written as tables of rows, which expect_placed compares with the widget
 * found under the object name. Parameterized suites repeat the same checks over several lattice
 * systems. Places are exact pixels, while widths are computed from the widget's font.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input_window_fixture.h"
#include "table_rows.h"
#include "widgets/styles.h"

namespace orlenta::test {
namespace {

// Takes the font from the widget itself, so the expected width follows the style and the fonts of
// the machine instead of a fixed pixel count.
int chars_of(const QWidget& widget, int chars) {
  return box_width(widget.font(), chars);
}

// A label, entry or button expected at a place with a text and a width in characters
// (0: the natural width of a radio button).
struct Placed {
  // The object name to search for. The pointers are not owned, so strings built at run time must
  // outlive the expect_placed call.
  const char* name;
  const char* text;
  int x;
  int y;
  // An exact width for labels and entries, but a lower bound for push buttons; with 0 the width of
  // other widgets is not compared.
  int chars;
};

// The widget must be a label, a line edit or some kind of button, because the result of the last
// cast is used without a null test.
QString shown_text(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    return label->text();
  }
  if (const auto* entry = qobject_cast<const QLineEdit*>(&widget)) {
    return entry->text();
  }
  return qobject_cast<const QAbstractButton*>(&widget)->text();
}

// A missing widget ends this function but not the calling test, because ASSERT_NE merely returns
// from the function it stands in. The caller then goes on with its next row, so one run can report
// several missing widgets.
void expect_placed(const QWidget* window, const Placed& expected) {
  SCOPED_TRACE(expected.name);
  const auto* widget = window->findChild<QWidget*>(expected.name);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->pos(), QPoint(expected.x, expected.y));
  // Captions such as "α =" are not ASCII, so the expected bytes are decoded as UTF-8 before the
  // comparison.
  EXPECT_EQ(shown_text(*widget), QString::fromUtf8(expected.text));
  // Radio buttons and check boxes are not QPushButtons, so they go to the other branch, where a
  // count of 0 skips the width.
  if (qobject_cast<const QPushButton*>(widget) != nullptr) {
    // At least as wide as its characters, and wider where its text needs more.
    EXPECT_GE(widget->width(), chars_of(*widget, expected.chars));
  } else if (expected.chars > 0) {
    EXPECT_EQ(widget->width(), chars_of(*widget, expected.chars));
  }
}

using Input_Window_Layout = Input_Window_Test;

TEST_F(Input_Window_Layout, WindowHasItsNameTitleGeometryAndBackground) {
  EXPECT_EQ(window->objectName(), "start_window");
  EXPECT_EQ(window->windowTitle(), "Orlenta");
  // The outer corner sits at the place, the inside has the size.
  EXPECT_EQ(window->pos(), QPoint(50, 20));
  EXPECT_EQ(window->size(), QSize(660, 730));
  // The point (600, 700) is near the lower right corner of the 660 by 730 inside, far from the
  // stage-one widgets, the lowest of which starts at y 150. It therefore shows the plain
  // background.
  EXPECT_EQ(window->grab().toImage().pixelColor(600, 700), QColor("#dafaee"));
}

TEST_F(Input_Window_Layout, StageOneShowsTheSevenSystemsAndItsOk) {
  // The array size must equal the number of rows. A larger size would still compile and add rows
  // whose name and text are null.
  constexpr std::array<Placed, 10> stage_one{{
      {"Title_label", "Orlenta", 175, 10, 32},
      {"radiobutton_label_0", "Lattice System", 40, 50, 15},
      {"type_button1", "Triclinic", 50, 80, 0},
      {"type_button2", "Monoclinic", 200, 80, 0},
      {"type_button3", "Orthorhombic", 350, 80, 0},
      {"type_button4", "Square", 500, 80, 0},
      {"type_button5", "Trigonal", 50, 110, 0},
      {"type_button6", "Hexagonal", 200, 110, 0},
      {"type_button7", "Cubic", 350, 110, 0},
      {"ok_button", "OK ?", 40, 150, 5},
  }};
  for (const Placed& widget : stage_one) {
    expect_placed(window, widget);
  }
  const QFont title = find("Title_label")->font();
  EXPECT_EQ(title.pointSize(), 18);
  EXPECT_TRUE(title.underline());
  EXPECT_EQ(find("radiobutton_label_0")->font().pointSize(), 14);
  // The buttons of the later stages must not exist yet, which is stricter than being hidden.
  EXPECT_EQ(find("ok_button2"), nullptr);
  EXPECT_EQ(find("run_button"), nullptr);
}

TEST_F(Input_Window_Layout, StageOneStartsAtSystemNo) {
  // The number has to be in the state before open_window, since the window that the fixture opened
  // earlier was built without it.
  state.System_No = system_code::trigonal;
  open_window();
  // Going through all seven buttons shows that number 5 is checked and also that the other six are
  // not.
  for (int code = 1; code <= 7; ++code) {
    EXPECT_EQ(find<QRadioButton>(("type_button" + std::to_string(code)).c_str())->isChecked(),
              code == 5)
        << code;
  }
}

// Stage 2 of each lattice system: the lattice buttons placed, by number, at their places.
struct Stage_Two_Case {
  const char* name;
  Whole system_no;
  // Keyed by the number at the end of the button's object name. A number missing here means that
  // the button exists but is hidden: for Trigonal, 7 and 8 are shown and 1 to 6 are not.
  std::map<int, QPoint> placed;
};

class Stage_Two_Layout : public Input_Window_Test,
                         public ::testing::WithParamInterface<Stage_Two_Case> {};

// Expects all eight lattice buttons to exist with their texts in every system, and lets the map
// decide which are visible. The system is chosen here and no lattice is confirmed, so the window
// stays at stage two.
TEST_P(Stage_Two_Layout, PlacesOnlyTheLatticesOfTheSystem) {
  choose_system(GetParam().system_no);
  expect_placed(window, {"bravais_label", "Bravais Lattice", 40, 210, 15});
  expect_placed(window, {"ok_button2", "OK ?", 40, 310, 5});
  constexpr std::array<const char*, 8> texts{"Primitive",
                                             "Body Centered",
                                             "A-Face Centered",
                                             "B-Face Centered",
                                             "C-Face Centered",
                                             "Face Centered",
                                             "Rhombohedral Setting (Primitive)",
                                             "Hexagonal Setting"};
  for (int number = 1; number <= 8; ++number) {
    const std::string name = "bravais_buttonb" + std::to_string(number);
    SCOPED_TRACE(name);
    const auto* button = find<QRadioButton>(name.c_str());
    ASSERT_NE(button, nullptr);
    // Buttons are numbered from 1 and the array from 0, so button 7 takes texts[6], the
    // rhombohedral setting.
    EXPECT_EQ(button->text(), texts[static_cast<std::size_t>(number - 1)]);
    const auto place = GetParam().placed.find(number);
    EXPECT_EQ(button->isVisible(), place != GetParam().placed.end());
    if (place != GetParam().placed.end()) {
      EXPECT_EQ(button->pos(), place->second);
      // Above the blank labels that cover the rows.
      EXPECT_EQ(window->childAt(place->second + QPoint(4, 4)), button);
    }
  }
}

// Places follow a grid with columns 150 pixels apart and rows at 240 and 270. The numbers do not
// follow the order on screen: Cubic puts 6 in the first row and 2 in the second.
INSTANTIATE_TEST_SUITE_P(
    Systems, Stage_Two_Layout,
    ::testing::Values(Stage_Two_Case{"Triclinic", 1, {{1, {50, 240}}}},
                      Stage_Two_Case{"Monoclinic", 2, {{1, {50, 240}}, {5, {50, 270}}}},
                      Stage_Two_Case{"Orthorhombic",
                                     3,
                                     {{1, {50, 240}},
                                      {2, {200, 240}},
                                      {3, {350, 240}},
                                      {4, {500, 240}},
                                      {5, {50, 270}},
                                      {6, {200, 270}}}},
                      Stage_Two_Case{"Square", 4, {{1, {50, 240}}, {2, {50, 270}}}},
                      Stage_Two_Case{"Trigonal", 5, {{7, {50, 240}}, {8, {50, 270}}}},
                      Stage_Two_Case{"Hexagonal", 6, {{1, {50, 240}}}},
                      Stage_Two_Case{
                          "Cubic", 7, {{1, {50, 240}}, {6, {200, 240}}, {2, {50, 270}}}}),
    test::Row_Name());

// Stops before choose_lattice, because the form brings further labels named "blank_label" and the
// count would no longer be two.
TEST_F(Input_Window_Layout, StageTwoCoversItsRowsWithTwoBlankLabels) {
  choose_system(system_code::orthorhombic);
  const QList<QLabel*> blanks = window->findChildren<QLabel*>("blank_label");
  // Must be an ASSERT, since the next lines index the list. They also rely on its order, with the
  // label of the upper row first.
  ASSERT_EQ(blanks.size(), 2);
  EXPECT_EQ(blanks[0]->pos(), QPoint(20, 240));
  EXPECT_EQ(blanks[1]->pos(), QPoint(20, 270));
  for (const QLabel* blank : blanks) {
    EXPECT_TRUE(blank->text().isEmpty());
    EXPECT_EQ(blank->width(), chars_of(*blank, 70));
    EXPECT_EQ(blank->font().pointSize(), 18);
  }
}

// How a lattice system shows one slot of the lattice-constant rows.
struct Slot_Expect {
  const char* fixed;  // nullptr: an entry
  // Width of the caption, 3 or 7 characters. The value starts just 30 pixels right of the caption,
  // so a wide caption reaches beneath it.
  int caption_chars;
  // When false, the unit label must not exist at all, rather than being empty or hidden.
  bool unit;
};

// The two entry looks differ in caption width alone. In the cases below, the wide one goes with
// systems where b repeats a.
constexpr Slot_Expect entry3{nullptr, 3, true};
constexpr Slot_Expect entry7{nullptr, 7, true};
// The value label shows the name of the constant it equals instead of a number, so there is no
// unit beside it.
constexpr Slot_Expect same_as_a{"a", 7, false};
constexpr Slot_Expect same_as_alpha{"α", 3, false};
constexpr Slot_Expect right_angle{"90", 3, true};
constexpr Slot_Expect angle_120{"120", 3, true};

struct Slot_Place {
  // Also the stem of the object names: name_of adds "_label", "_in", "_fix_label" or "_unit_label"
  // to it.
  const char* key;  // a, b, c, alpha, beta, gamma
  const char* caption;
  const char* unit;
  int caption_x;
  int value_x;
  int unit_x;
  int y;
  // The six values differ from one another, so a value stored in the wrong constant is noticed.
  const char* typed;  // a valid value for RUN
};

// The order a, b, c, alpha, beta, gamma is shared with Form_Case::looks and with the arrays in the
// RUN test. They are matched by index, so reordering one means reordering all of them.
constexpr std::array<Slot_Place, 6> slot_places{{
    {"a", "a =", "( nm )", 50, 80, 140, 400, "0.5"},
    {"b", "b =", "( nm )", 210, 240, 300, 400, "0.6"},
    {"c", "c =", "( nm )", 370, 400, 460, 400, "0.7"},
    {"alpha", "α =", "( deg )", 50, 80, 140, 430, "61"},
    {"beta", "β =", "( deg )", 210, 240, 300, 430, "72"},
    {"gamma", "γ =", "( deg )", 370, 400, 460, 430, "83"},
}};

struct Form_Case {
  const char* name;
  Whole system_no;
  // Put into the state before the window opens, and not a button to press. It can therefore be a
  // code for which the system shows no button: Trigonal shows 7 and 8, yet two cases below use 1
  // and 2.
  Whole bravais;
  std::optional<std::array<Slot_Expect, 6>> looks;  // nothing: no lattice-constant rows
};

class Lattice_Rows : public Input_Window_Test, public ::testing::WithParamInterface<Form_Case> {
 protected:
  // The code must be in the state before the base SetUp opens the window. System and lattice are
  // then confirmed in that order, so the test bodies start with the finished form.
  void SetUp() override {
    state.bravais = GetParam().bravais;
    Input_Window_Test::SetUp();
    choose_system(GetParam().system_no);
    choose_lattice(0);
  }

  // Returns a string by value. Callers keep it in a local variable while they use its c_str().
  std::string name_of(const Slot_Place& place, const char* ending) const {
    return std::string(place.key) + ending;
  }
};

// For each constant, checks that the expected one of entry and fixed label is there and that the
// other is absent, so a slot can't carry both.
TEST_P(Lattice_Rows, ShowEntriesFixedValuesAndUnitsOfTheSystem) {
  expect_placed(window, {"const_label", "Lattice Constant", 40, 370, 15});
  for (std::size_t i = 0; i < slot_places.size(); ++i) {
    const Slot_Place& place = slot_places[i];
    SCOPED_TRACE(place.key);
    const std::string caption = name_of(place, "_label");
    const std::string entry_name = name_of(place, "_in");
    const std::string fixed = name_of(place, "_fix_label");
    const std::string unit = name_of(place, "_unit_label");
    // Without looks, the heading is still expected, but none of the four widgets of a slot may
    // exist.
    if (!GetParam().looks) {
      EXPECT_EQ(find(caption.c_str()), nullptr);
      EXPECT_EQ(find(entry_name.c_str()), nullptr);
      EXPECT_EQ(find(fixed.c_str()), nullptr);
      EXPECT_EQ(find(unit.c_str()), nullptr);
      continue;
    }
    const Slot_Expect& slot = (*GetParam().looks)[i];
    expect_placed(window,
                  {caption.c_str(), place.caption, place.caption_x, place.y, slot.caption_chars});
    if (slot.fixed == nullptr) {
      // Entries open empty and are 7 characters wide, whereas fixed labels are 8 wide.
      expect_placed(window, {entry_name.c_str(), "", place.value_x, place.y, 7});
      EXPECT_EQ(find(fixed.c_str()), nullptr);
      // The entry, made after its caption, lies above a caption that runs into it.
      EXPECT_EQ(window->childAt(place.value_x + 2, place.y + 4), find(entry_name.c_str()));
    } else {
      expect_placed(window, {fixed.c_str(), slot.fixed, place.value_x, place.y, 8});
      EXPECT_EQ(find(entry_name.c_str()), nullptr);
    }
    if (slot.unit) {
      expect_placed(window, {unit.c_str(), place.unit, place.unit_x, place.y, 5});
    } else {
      EXPECT_EQ(find(unit.c_str()), nullptr);
    }
  }
}

// Fills whatever entries the form offers, presses RUN and compares the stored constants with those
// from before.
TEST_P(Lattice_Rows, RunReadsExactlyTheEntriesShown) {
  // A copy taken after SetUp has gone through the stages, so later differences come from typing
  // and RUN.
  const Parameter_State before = state;
  for (const Slot_Place& place : slot_places) {
    const std::string entry_name = name_of(place, "_in");
    // A slot with a fixed value has no entry. The lookup gives null there and the slot is skipped.
    if (entry(entry_name.c_str()) != nullptr) {
      type(entry_name.c_str(), place.typed);
    }
  }
  press_run();
  EXPECT_EQ(dialogs.errors(), 0);
  // The window must be gone, which shows that RUN accepted the input; otherwise the comparisons
  // below would say nothing about what was read.
  ASSERT_TRUE(window_deleted());
  const std::array<Number, 6> stored{state.a,     state.b,    state.c,
                                     state.alpha, state.beta, state.gamma};
  const std::array<Number, 6> earlier{before.a,     before.b,    before.c,
                                      before.alpha, before.beta, before.gamma};
  for (std::size_t i = 0; i < slot_places.size(); ++i) {
    SCOPED_TRACE(slot_places[i].key);
    // For Cubic this is true for a alone, which must become 0.5. For TrigonalOtherCode it is false
    // for all six, which must keep their earlier values. A fixed slot in a form with rows meets
    // neither branch and is not compared.
    const bool read = GetParam().looks && (*GetParam().looks)[i].fixed == nullptr;
    if (read) {
      // The expected number is floating even where the text has no decimal point, as with "61".
      EXPECT_EQ(stored[i], Number::floating(std::stod(slot_places[i].typed)));
    } else if (!GetParam().looks) {
      EXPECT_EQ(stored[i], earlier[i]);
    }
  }
}

// Each std::array takes its size from its elements, so a case with five or seven looks fails to
// compile. Trigonal appears three times because its rows depend on the lattice code: 8 gives the
// same looks as Hexagonal, 1 gives the rhombohedral ones and 2 gives none.
INSTANTIATE_TEST_SUITE_P(
    Systems, Lattice_Rows,
    ::testing::Values(
        Form_Case{"Triclinic", 1, 1, std::array{entry3, entry3, entry3, entry3, entry3, entry3}},
        Form_Case{"Monoclinic", 2, 1,
                  std::array{entry3, entry3, entry3, right_angle, entry3, right_angle}},
        Form_Case{"Orthorhombic", 3, 1,
                  std::array{entry3, entry3, entry3, right_angle, right_angle, right_angle}},
        Form_Case{"Square", 4, 2,
                  std::array{entry7, same_as_a, entry3, right_angle, right_angle, right_angle}},
        Form_Case{"TrigonalRhombohedral", 5, 1,
                  std::array{entry7, same_as_a, same_as_a, entry3, same_as_alpha, same_as_alpha}},
        Form_Case{"TrigonalHexagonalSetting", 5, 8,
                  std::array{entry7, same_as_a, entry3, right_angle, right_angle, angle_120}},
        Form_Case{"TrigonalOtherCode", 5, 2, std::nullopt},
        Form_Case{"Hexagonal", 6, 1,
                  std::array{entry7, same_as_a, entry3, right_angle, right_angle, angle_120}},
        Form_Case{"Cubic", 7, 6,
                  std::array{entry7, same_as_a, same_as_a, right_angle, right_angle, right_angle}}),
    test::Row_Name());

TEST_F(Input_Window_Layout, CommonRowsOpenWithTheFirstPassValues) {
  // Triclinic has an entry for each of the six constants, so all the names read further down
  // exist.
  choose_system(system_code::triclinic);
  choose_lattice(0);
  constexpr std::array<Placed, 28> common{{
      {"incident_label", "Incident Beam Direction", 40, 480, 25},
      {"incident_h_label", "h =", 240, 480, 5},
      {"incident_h_in", "1", 270, 480, 3},
      {"incident_k_label", "k =", 320, 480, 5},
      {"incident_k_in", "1", 350, 480, 3},
      {"incident_l_label", "l =", 400, 480, 5},
      {"incident_l_in", "1", 430, 480, 3},
      {"accvolt_label", "Acceleration Voltage =", 40, 520, 25},
      {"accvolt_in", "100", 205, 520, 5},
      {"accvolt_unit_label", "( kV )", 255, 520, 5},
      {"cameraC_label", "Camera Constant =", 345, 520, 20},
      {"cameraC_in", "1", 485, 520, 4},
      {"cameraC_unit_label", "( m )", 530, 520, 5},
      {"spotD_label", "Allowable Deviation =", 40, 560, 25},
      {"spotD_in", "10", 205, 560, 5},
      {"spotD_unit_label", "( % )", 255, 560, 5},
      {"order_label", "Diffraction Order =", 345, 560, 20},
      {"order_in", "5", 485, 560, 4},
      {"radiobutton_label_idx", "Miller Index", 40, 600, 15},
      {"ml_buttonidx1", "On", 140, 600, 0},
      {"ml_buttonidx2", "Off", 190, 600, 0},
      {"radiobutton_label_gl", "Grid Line", 345, 600, 15},
      {"gl_buttongl1", "On", 425, 600, 0},
      {"gl_buttongl2", "Off", 475, 600, 0},
      {"radiobutton_label_ext", "Extinct Spot", 40, 630, 15},
      {"ext_buttonext1", "On", 140, 630, 0},
      {"ext_buttonext2", "Off", 190, 630, 0},
      {"run_button", "RUN", 40, 680, 5},
  }};
  for (const Placed& widget : common) {
    expect_placed(window, widget);
  }
  for (const char* name : {"a_in", "b_in", "c_in", "alpha_in", "beta_in", "gamma_in"}) {
    EXPECT_EQ(entry_text(name), "") << name;
  }
  // Three On buttons are checked at the same time, which works only if each On and Off pair
  // excludes its partner without affecting the other pairs.
  for (const char* on : {"ml_buttonidx1", "gl_buttongl1", "ext_buttonext1"}) {
    EXPECT_TRUE(find<QRadioButton>(on)->isChecked()) << on;
  }
  for (const char* off : {"ml_buttonidx2", "gl_buttongl2", "ext_buttonext2"}) {
    EXPECT_FALSE(find<QRadioButton>(off)->isChecked()) << off;
  }
  for (const char* index : {"incident_h_label", "incident_k_label", "incident_l_label"}) {
    EXPECT_TRUE(find(index)->font().italic()) << index;
  }
  EXPECT_FALSE(find("incident_label")->font().italic());
  // Wide captions lie beneath the entries made after them.
  EXPECT_EQ(window->childAt(207, 524), find("accvolt_in"));
  // The probe is 2 pixels right of and 4 below the entry's corner at (485, 520), a spot that the
  // 20-character caption starting at x 345 may also cover.
  EXPECT_EQ(window->childAt(487, 524), find("cameraC_in"));
}

// The hint line stands in RUN's row, clear of every widget of the widest form, and starts empty.
TEST_F(Input_Window_Layout, HintLineStandsInFreeSpaceBesideRun) {
  // One window goes through all three systems in turn, so the hint is looked up again after each
  // choice instead of keeping a pointer from the previous form.
  for (const Whole system :
       {system_code::triclinic, system_code::orthorhombic, system_code::hexagonal}) {
    choose_system(system);
    choose_lattice(0);
    const QLabel* hint = find<QLabel>("hint_label");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "");
    EXPECT_EQ(hint->y(), find("run_button")->y());
    EXPECT_EQ(hint->font(), style_font(Style::Label));
    EXPECT_TRUE(window->rect().contains(hint->geometry()));
    // Geometry is relative to the parent, so the rectangles can be compared only between direct
    // children of the window.
    for (const QWidget* widget : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Blank labels are left out because they span whole rows on purpose, and hidden widgets
      // because the unused lattice buttons still exist with a geometry.
      if (widget == hint || !widget->isVisible() || widget->objectName() == "blank_label") {
        continue;
      }
      EXPECT_FALSE(widget->geometry().intersects(hint->geometry()))
          << widget->objectName().toStdString() << " in system " << system;
    }
  }
}

TEST_F(Input_Window_Layout, FormBandIsCoveredBeforeItsWidgetsAreMade) {
  choose_system(system_code::cubic);
  choose_lattice(0);
  const QList<QLabel*> blanks = window->findChildren<QLabel*>("blank_label");
  std::vector<QPoint> form_blanks;
  for (const QLabel* blank : blanks) {
    // Separates the form's blank labels, which start at y 400, from the two of stage two at 240
    // and 270.
    if (blank->y() > 300) {
      form_blanks.push_back(blank->pos());
    }
  }
  // Comparing vectors checks the order as well as the places, so the labels must be listed from
  // top to bottom.
  EXPECT_EQ(form_blanks,
            (std::vector<QPoint>{
                {20, 400}, {20, 430}, {20, 480}, {20, 520}, {20, 560}, {20, 600}, {20, 630}}));
  // Every widget of the rows lies above the blank label of its row.
  for (const char* name :
       {"a_in", "b_fix_label", "incident_h_in", "spotD_in", "ml_buttonidx1", "ext_buttonext2"}) {
    // The names suit Cubic, where a is an entry and b a fixed label. Another system could lack one
    // of them, and the null result would be dereferenced on the next line.
    const QWidget* widget = find(name);
    EXPECT_EQ(window->childAt(widget->geometry().center()), widget) << name;
  }
}

// The 4-Index switch stands beside "Extinct Spot", below "Grid Line", for cells on hexagonal
// axes only, and opens Off.
struct Four_Index_Case {
  const char* name;
  Whole system_no;
  // The number of the button to press, unlike Form_Case::bravais, which is a code already in the
  // state.
  int lattice_button;  // 0: the system's default
  bool shown;
};

class Four_Index_Switch : public Input_Window_Test,
                          public ::testing::WithParamInterface<Four_Index_Case> {};

// The switch depends on the lattice as well as the system: Trigonal with button 8 has it and
// Trigonal with button 7 does not. Where it is not expected, its widgets must not exist, and the
// test ends there.
TEST_P(Four_Index_Switch, StandsBesideExtinctSpotOnHexagonalAxesOnly) {
  choose_system(GetParam().system_no);
  choose_lattice(GetParam().lattice_button);
  if (!GetParam().shown) {
    for (const char* name : {"radiobutton_label_fidx", "fidx_buttonfidx1", "fidx_buttonfidx2"}) {
      EXPECT_EQ(find(name), nullptr) << name;
    }
    return;
  }
  const Placed placed[] = {
      {"radiobutton_label_fidx", "4-Index", 345, 630, 15},
      {"fidx_buttonfidx1", "On", 425, 630, 0},
      {"fidx_buttonfidx2", "Off", 475, 630, 0},
  };
  for (const Placed& widget : placed) {
    expect_placed(window, widget);
  }
  EXPECT_EQ(find("radiobutton_label_fidx")->font(), style_font(Style::Label));
  EXPECT_EQ(find("fidx_buttonfidx1")->font(), style_font(Style::Radio));
  EXPECT_FALSE(find<QRadioButton>("fidx_buttonfidx1")->isChecked());
  EXPECT_TRUE(find<QRadioButton>("fidx_buttonfidx2")->isChecked());
  // It takes the clicks of its own place and covers no other widget of the form.
  const QRect off = find("fidx_buttonfidx2")->geometry();
  // These are the close neighbours. The Grid Line "Off" stands at (475, 600), exactly 30 pixels
  // above this one, so the two stay apart only while that button is at most 30 pixels high.
  for (const char* other : {"gl_buttongl2", "ext_buttonext2", "run_button"}) {
    EXPECT_FALSE(off.intersects(find(other)->geometry())) << other;
  }
  EXPECT_EQ(window->childAt(find("fidx_buttonfidx1")->geometry().center()),
            find("fidx_buttonfidx1"));
  EXPECT_LE(off.right(), window->width());
}

INSTANTIATE_TEST_SUITE_P(
    Systems, Four_Index_Switch,
    ::testing::Values(Four_Index_Case{"Hexagonal", system_code::hexagonal, 0, true},
                      Four_Index_Case{"TrigonalHexagonalSetting", system_code::trigonal, 8, true},
                      Four_Index_Case{"TrigonalRhombohedral", system_code::trigonal, 7, false},
                      Four_Index_Case{"Cubic", system_code::cubic, 0, false},
                      Four_Index_Case{"Triclinic", system_code::triclinic, 0, false}),
    test::Row_Name());

// The Kikuchi switch stands beside the "Lattice Constant" heading in every system, above
// "Grid Line" and aligned with it, clear of every other widget, and opens Off.
struct Switch_Form_Case {
  const char* name;
  Whole system_no;
  int lattice_button;  // 0: the system's default
};

class Kikuchi_Switch : public Input_Window_Test,
                       public ::testing::WithParamInterface<Switch_Form_Case> {};

TEST_P(Kikuchi_Switch, StandsBesideTheHeadingClearOfEveryWidget) {
  choose_system(GetParam().system_no);
  choose_lattice(GetParam().lattice_button);
  const Placed placed[] = {
      {"radiobutton_label_kikuchi", "Kikuchi", 345, 370, 15},
      {"kikuchi_buttonkikuchi1", "On", 425, 370, 0},
      {"kikuchi_buttonkikuchi2", "Off", 475, 370, 0},
  };
  for (const Placed& widget : placed) {
    expect_placed(window, widget);
    const QWidget* own = find(widget.name);
    EXPECT_TRUE(window->rect().contains(own->geometry())) << widget.name;
    EXPECT_EQ(window->childAt(own->geometry().center()), own) << widget.name;
    // Compares each part of the switch with the other visible widgets of the window. Names
    // containing "kikuchi" are skipped, so the three parts are not checked against one another.
    for (const QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == own || !other->isVisible() || other->objectName() == "blank_label" ||
          other->objectName().contains("kikuchi")) {
        continue;
      }
      EXPECT_FALSE(own->geometry().intersects(other->geometry()))
          << widget.name << " covers " << other->objectName().toStdString();
    }
  }
  EXPECT_FALSE(find<QRadioButton>("kikuchi_buttonkikuchi1")->isChecked());
  EXPECT_TRUE(find<QRadioButton>("kikuchi_buttonkikuchi2")->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Systems, Kikuchi_Switch,
    ::testing::Values(Switch_Form_Case{"Hexagonal", system_code::hexagonal, 0},
                      Switch_Form_Case{"TrigonalRhombohedral", system_code::trigonal, 7},
                      Switch_Form_Case{"Cubic", system_code::cubic, 0},
                      Switch_Form_Case{"Triclinic", system_code::triclinic, 0}),
    test::Row_Name());

// The Rings check box stands on the heading's row right of the Kikuchi switch in every system,
// inside the window, clear of every other widget, and opens unchecked.
class Rings_Switch : public Input_Window_Test,
                     public ::testing::WithParamInterface<Switch_Form_Case> {};

TEST_P(Rings_Switch, StandsRightOfKikuchiClearOfEveryWidget) {
  choose_system(GetParam().system_no);
  choose_lattice(GetParam().lattice_button);
  // A check box is neither a label nor an entry, so its text is read through QAbstractButton, and
  // the 0 leaves its width unchecked.
  expect_placed(window, {"rings_checkbox", "Rings", 545, 370, 0});
  const auto* box = find<QCheckBox>("rings_checkbox");
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(box->font(), style_font(Style::Radio));
  // Starting at x 545 in a window 660 wide, the box has 115 pixels for its mark and text.
  EXPECT_TRUE(window->rect().contains(box->geometry()));
  EXPECT_EQ(window->childAt(box->geometry().center()), box);
  // The Kikuchi widgets are not skipped here. Its "Off" starts at 475, so it may be at most 70
  // pixels wide before it runs into this box.
  for (const QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (other == box || !other->isVisible() || other->objectName() == "blank_label") {
      continue;
    }
    EXPECT_FALSE(box->geometry().intersects(other->geometry()))
        << "covers " << other->objectName().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Systems, Rings_Switch,
    ::testing::Values(Switch_Form_Case{"Hexagonal", system_code::hexagonal, 0},
                      Switch_Form_Case{"TrigonalRhombohedral", system_code::trigonal, 7},
                      Switch_Form_Case{"Cubic", system_code::cubic, 0},
                      Switch_Form_Case{"Triclinic", system_code::triclinic, 0}),
    test::Row_Name());

TEST_F(Input_Window_Layout, StylesShowTheirBackgrounds) {
  // Cubic gives both kinds of value on one form, an entry for a and a fixed label for b.
  choose_system(system_code::cubic);
  choose_lattice(0);
  // Grabbed once, after the form is complete, so the colours below are all read from the same
  // picture.
  const QImage image = window->grab().toImage();
  const auto colour_in = [&image, this](const char* name) {
    // Samples 3 pixels inside the corner instead of on the edge, where a border could be drawn.
    // Widget places can serve as image places because the widgets lie directly in the grabbed
    // window.
    return image.pixelColor(find(name)->geometry().topLeft() + QPoint(3, 3));
  };
  EXPECT_EQ(colour_in("a_in"), QColor("#ffcccc"));
  EXPECT_EQ(colour_in("b_fix_label"), QColor("#88ddff"));
  EXPECT_EQ(colour_in("run_button"), QColor("#8cffa5"));
  EXPECT_EQ(colour_in("ok_button2"), QColor("#8cffa5"));
}

}  // namespace
}  // namespace orlenta::test
