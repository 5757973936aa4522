/*
 * Drives the input window by clicks and keys and checks what reaches the shared Parameter_State,
 * the recorded error boxes, standard error and the hint line. The window works in stages: the
 * system OK builds the lattice choice, the lattice OK builds the form, and RUN reads the form into
 * the state. Tests press these in that order, or deliberately repeat one to see which stage is
 * rebuilt and which stays. An accepted RUN deletes the window, and a new one on the same state
 * shows what was remembered. The last tests run the window inside its own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "captured_stderr.h"
#include "input_window_fixture.h"
#include "table_rows.h"

namespace orlenta::test {
namespace {

class Input_Window_Handlers : public Input_Window_Test {
 protected:
  // A cubic form with every field valid.
  void fill_cubic(const char* a = "0.5") {
    // Both OK buttons are pressed, so a call on an open form builds it anew and loses typed text.
    // The fields other than a keep what the state gives them.
    choose_system(system_code::cubic);
    choose_lattice(0);
    type("a_in", a);
  }
};

TEST_F(Input_Window_Handlers, SystemClickTakesEffectOnlyAtItsOk) {
  click("type_button3");
  // The click alone moves only the button: the state keeps its initial triclinic code, and stage 2
  // does not exist until the OK.
  EXPECT_EQ(state.System_No, system_code::triclinic);
  EXPECT_EQ(find("ok_button2"), nullptr);
  click("ok_button");
  EXPECT_EQ(state.System_No, system_code::orthorhombic);
  EXPECT_TRUE(find("bravais_buttonb6")->isVisible());
}

// Stage 2 starts from bravais; a code the system does not offer shows no button chosen and
// is kept by stage-2 OK.
struct Lattice_Start_Case {
  const char* name;
  Whole bravais;
  Whole system_no;
  int chosen_button;  // 0: none of the placed buttons shows as chosen
};

// The base is a plain fixture, so the parameter comes in through WithParamInterface and not
// through TestWithParam.
class Lattice_Start : public Input_Window_Test,
                      public ::testing::WithParamInterface<Lattice_Start_Case> {};

TEST_P(Lattice_Start, ShowsBravaisAndKeepsItAtOk) {
  // This must precede the system OK, since stage 2 reads the code when it is built.
  state.bravais = GetParam().bravais;
  choose_system(GetParam().system_no);
  // The loop relies on all eight buttons existing for every system; those not placed for the
  // chosen one are not visible and are passed over. With chosen_button 0, no visible button may be
  // checked.
  for (int number = 1; number <= 8; ++number) {
    const auto* button = find<QRadioButton>(("bravais_buttonb" + std::to_string(number)).c_str());
    if (button->isVisible()) {
      EXPECT_EQ(button->isChecked(), number == GetParam().chosen_button) << number;
    }
  }
  choose_lattice(0);
  EXPECT_EQ(state.bravais, GetParam().bravais);
  EXPECT_NE(find("run_button"), nullptr);
}

// A button's number is not always the code it shows: in the trigonal system code 1 appears on
// button 7, while code 8 appears on button 8. Code 6 has no button in the monoclinic system, so
// the expected button is 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, Lattice_Start,
    ::testing::Values(Lattice_Start_Case{"TriclinicPrimitive", 1, 1, 1},
                      Lattice_Start_Case{"FaceCenteredThenMonoclinic", 6, 2, 0},
                      Lattice_Start_Case{"BodyCenteredThenTrigonal", 2, 5, 0},
                      Lattice_Start_Case{"PrimitiveThenTrigonalIsRhombohedral", 1, 5, 7},
                      Lattice_Start_Case{"HexagonalSettingThenTrigonal", 8, 5, 8},
                      Lattice_Start_Case{"FaceCenteredThenCubic", 6, 7, 6}),
    test::Row_Name());

TEST_F(Input_Window_Handlers, LatticeClickIsDroppedWhenSystemOkIsPressedAgain) {
  choose_system(system_code::orthorhombic);
  click("bravais_buttonb6");
  EXPECT_TRUE(find<QRadioButton>("bravais_buttonb6")->isChecked());
  // The F click was never confirmed by the stage-2 OK, so it lives only in the buttons. Building
  // stage 2 again reads bravais, which is still primitive.
  click("ok_button");
  EXPECT_FALSE(find<QRadioButton>("bravais_buttonb6")->isChecked());
  EXPECT_TRUE(find<QRadioButton>("bravais_buttonb1")->isChecked());
  // The OK that a click at its place reaches reads the new stage's selection.
  click_at({45, 315});
  EXPECT_EQ(state.bravais, lattice_code::primitive);
}

TEST_F(Input_Window_Handlers, TrigonalHexagonalSettingClickWritesEight) {
  choose_system(system_code::trigonal);
  // The click goes to a point of the window and not to the button itself, so it also proves that
  // nothing covers the button there.
  click_at(find("bravais_buttonb8")->geometry().center());
  EXPECT_TRUE(find<QRadioButton>("bravais_buttonb8")->isChecked());
  EXPECT_FALSE(find<QRadioButton>("bravais_buttonb7")->isChecked());
  click_at({45, 315});
  EXPECT_EQ(state.bravais, lattice_code::hexagonal_setting);
  // The form is built below; stage 2 keeps showing the choice.
  EXPECT_TRUE(find<QRadioButton>("bravais_buttonb8")->isChecked());
  EXPECT_TRUE(find("bravais_buttonb8")->isVisible());
}

TEST_F(Input_Window_Handlers, SupersededStagesAreReplacedWithoutPilingUp) {
  choose_system(system_code::orthorhombic);
  choose_lattice(0);
  // The count after one full pass is the reference. findChildren also returns hidden widgets, so
  // an old stage that was merely hidden would raise the later counts.
  const qsizetype widgets = window->findChildren<QWidget*>().size();
  for (int press = 0; press < 3; ++press) {
    choose_system(system_code::orthorhombic);
    choose_lattice(0);
  }
  EXPECT_EQ(window->findChildren<QWidget*>().size(), widgets);
  EXPECT_EQ(window->findChildren<QPushButton*>("ok_button2").size(), 1);
  EXPECT_EQ(window->findChildren<QPushButton*>("run_button").size(), 1);
  EXPECT_EQ(window->findChildren<QLabel*>("blank_label").size(), 2 + 7);
  // The name lookup and the screen position must lead to the same button; otherwise an old one
  // would lie on top and take the clicks.
  EXPECT_EQ(window->childAt(45, 315), find("ok_button2"));
  EXPECT_EQ(window->childAt(45, 685), find("run_button"));
}

TEST_F(Input_Window_Handlers, RowsOfAnEarlierSystemNoLongerShowOrTakeClicks) {
  choose_system(system_code::orthorhombic);
  // The position is kept as a point because the next system OK replaces the stage that this button
  // belongs to.
  const QPoint a_face = find("bravais_buttonb3")->geometry().center();
  choose_system(system_code::triclinic);
  const QWidget* at_a_face = window->childAt(a_face);
  ASSERT_NE(at_a_face, nullptr);
  EXPECT_EQ(at_a_face->objectName(), "blank_label");
  click_at(a_face);
  click_at({45, 315});
  EXPECT_EQ(state.bravais, lattice_code::primitive);
}

TEST_F(Input_Window_Handlers, EarlierFormStaysActiveAfterSystemOk) {
  choose_system(system_code::triclinic);
  choose_lattice(0);
  // The pointer is kept to show later that the very same button is still there, so the system OK
  // has not rebuilt the form.
  const QWidget* run = find("run_button");
  choose_system(system_code::cubic);
  for (const char* name : {"a_in", "b_in", "c_in", "alpha_in", "beta_in", "gamma_in"}) {
    EXPECT_TRUE(find(name)->isVisible()) << name;
  }
  EXPECT_EQ(window->childAt(45, 685), run);
  // RUN reads the triclinic form under the cubic code: a alone.
  type("a_in", "0.25");
  click_at({45, 685});
  ASSERT_TRUE(window_deleted());
  // The typed length is stored as a floating number and copied to c, while the angle is the whole
  // number 90 set for the cubic system. The form's empty b and angle entries are not read, or the
  // press would have stopped.
  EXPECT_EQ(state.a, Number::floating(0.25));
  EXPECT_EQ(state.c, Number::floating(0.25));
  EXPECT_EQ(state.gamma, Number::whole(90));
}

TEST_F(Input_Window_Handlers, PressOnAFormThatLacksAnEntryStopsWithoutBox) {
  fill_cubic();
  // Only the system OK is pressed, so the cubic form with its single length stays while the state
  // already says triclinic. RUN then looks for b_in, which this form does not have.
  choose_system(system_code::triclinic);
  const Captured_Stderr errors;
  press_run();
  EXPECT_EQ(dialogs.errors(), 0);
  EXPECT_FALSE(window_gone());
  EXPECT_NE(errors.text().find("b_in"), std::string::npos) << errors.text();
  // Values are stored as they are read: a was taken before the press stopped at b.
  EXPECT_EQ(state.a, Number::floating(0.5));
}

TEST_F(Input_Window_Handlers, SecondStageTwoOkDropsTypedTextAndSwitchClicks) {
  choose_system(system_code::triclinic);
  choose_lattice(0);
  type("a_in", "3");
  type("accvolt_in", "300");
  click("ml_buttonidx2");
  // RUN was never pressed, so nothing typed has reached the state, and the new form is filled from
  // the untouched values there.
  choose_lattice(0);
  EXPECT_EQ(entry_text("a_in"), "");
  EXPECT_EQ(entry_text("accvolt_in"), "100");
  EXPECT_TRUE(find<QRadioButton>("ml_buttonidx1")->isChecked());
  EXPECT_FALSE(find<QRadioButton>("ml_buttonidx2")->isChecked());
}

TEST_F(Input_Window_Handlers, LaterPassOpensWithTheAcceptedValues) {
  fill_cubic("0.5");
  type("accvolt_in", "100");
  type("order_in", "5");
  press_run();
  ASSERT_TRUE(window_deleted());
  open_window();
  EXPECT_TRUE(find<QRadioButton>("type_button7")->isChecked());
  choose_system(system_code::triclinic);
  choose_lattice(0);
  // The cubic press stored the one length for all three edges, so a triclinic form on the same
  // state has every entry filled.
  for (const char* length : {"a_in", "b_in", "c_in"}) {
    EXPECT_EQ(entry_text(length), "0.5") << length;
  }
  for (const char* angle : {"alpha_in", "beta_in", "gamma_in"}) {
    EXPECT_EQ(entry_text(angle), "90") << angle;
  }
  // The text shows how a value is held: a voltage read from the form comes back as a floating
  // number, 100.0, while the angles set for the cubic system come back as the whole number 90.
  EXPECT_EQ(entry_text("accvolt_in"), "100.0");
  EXPECT_EQ(entry_text("cameraC_in"), "1.0");
  EXPECT_EQ(entry_text("spotD_in"), "10.0");
  EXPECT_EQ(entry_text("order_in"), "5");
  EXPECT_EQ(entry_text("incident_h_in"), "1");
}

TEST_F(Input_Window_Handlers, RefusedRhombohedralAngleIsStoredAndComesBack) {
  choose_system(system_code::trigonal);
  choose_lattice(0);
  type("a_in", "1");
  type("alpha_in", "90");
  press_run();
  EXPECT_EQ(dialogs.errors(), 1);
  EXPECT_EQ(dialogs.error_boxes.back().title, "Error");
  EXPECT_EQ(dialogs.error_boxes.back().text, "Out of Range");
  EXPECT_EQ(dialogs.error_boxes.back().parent, window.data());
  EXPECT_FALSE(window_gone());
  // A refusal leaves the typed text alone. Only the stage-2 OK below rewrites the entries from the
  // state, and then 90 reads 90.0.
  EXPECT_EQ(entry_text("alpha_in"), "90");
  choose_lattice(0);
  EXPECT_EQ(entry_text("a_in"), "1.0");
  EXPECT_EQ(entry_text("alpha_in"), "90.0");
}

TEST_F(Input_Window_Handlers, EachRefusedPressShowsOneBoxAndStoresBeforeTesting) {
  fill_cubic();
  type("accvolt_in", "0");
  type("cameraC_in", "2");
  press_run();
  EXPECT_EQ(dialogs.errors(), 1);
  press_run();
  EXPECT_EQ(dialogs.errors(), 2);
  EXPECT_FALSE(window_gone());
  EXPECT_EQ(state.a, Number::floating(0.5));
  EXPECT_EQ(state.accvolt, Number::floating(0.0));
  EXPECT_EQ(state.accvolt_last, Number::floating(0.0));
  // The press ended at the voltage, so the camera entry was not taken: the state still has its
  // initial whole 1 and not the typed 2.
  EXPECT_EQ(state.cameraC, Number::whole(1));
}

TEST_F(Input_Window_Handlers, SwitchesAreTakenOnlyByAnAcceptedPress) {
  // A length of 0 makes the first press fail while the switches are already clicked.
  fill_cubic("0");
  click("ml_buttonidx2");
  click("gl_buttongl2");
  click("ext_buttonext2");
  press_run();
  EXPECT_EQ(dialogs.errors(), 1);
  EXPECT_EQ(state.midx, 1);
  EXPECT_EQ(state.gl, 1);
  EXPECT_EQ(state.extinct, 1);
  // Only the length is corrected. That the switches then reach the state shows that their clicks
  // outlived the refused press.
  type("a_in", "0.5");
  press_run();
  EXPECT_EQ(dialogs.errors(), 1);
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(state.midx, 0);
  EXPECT_EQ(state.gl, 0);
  EXPECT_EQ(state.extinct, 0);
}

TEST_F(Input_Window_Handlers, FourIndexSwitchIsTakenByAnAcceptedPressAndRemembered) {
  EXPECT_EQ(state.fidx, 0);
  choose_system(system_code::hexagonal);
  choose_lattice(0);
  type("a_in", "0.3");
  type("c_in", "0.5");
  click("fidx_buttonfidx1");
  press_run();
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(state.fidx, 1);

  // The next pass opens On; a cubic pass, which has no such switch, keeps the choice.
  open_window();
  choose_system(system_code::hexagonal);
  choose_lattice(0);
  EXPECT_TRUE(find<QRadioButton>("fidx_buttonfidx1")->isChecked());
  // The cubic form replaces the hexagonal one and has no four-index switch, so an accepted press
  // must leave fidx alone and not reset it.
  fill_cubic();
  press_run();
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(state.fidx, 1);
}

TEST_F(Input_Window_Handlers, KikuchiSwitchIsTakenByAnAcceptedPressAndRemembered) {
  EXPECT_EQ(state.kikuchi, 0);
  fill_cubic();
  click("kikuchi_buttonkikuchi1");
  press_run();
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(state.kikuchi, 1);

  open_window();
  fill_cubic();
  EXPECT_TRUE(find<QRadioButton>("kikuchi_buttonkikuchi1")->isChecked());
  // The switch is a pair of buttons, the first for 1 and the second for 0, so turning it off takes
  // a click on the other button.
  click("kikuchi_buttonkikuchi2");
  press_run();
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(state.kikuchi, 0);
}

TEST_F(Input_Window_Handlers, RingsSwitchIsTakenByAnAcceptedPressAndRemembered) {
  EXPECT_EQ(state.rings, 0);
  fill_cubic();
  click("rings_checkbox");
  press_run();
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(state.rings, 1);

  open_window();
  fill_cubic();
  EXPECT_TRUE(find<QAbstractButton>("rings_checkbox")->isChecked());
  // This is a single check box, so a click toggles it. The click clears it only because the new
  // window opened with it checked.
  click("rings_checkbox");
  press_run();
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(state.rings, 0);
}

TEST_F(Input_Window_Handlers, StoppedPressReportsOnStandardErrorAndWindowGoesOn) {
  choose_system(system_code::cubic);
  choose_lattice(0);
  {
    // The inner scope ends the capture with the press, so each text holds the messages of one
    // press only.
    const Captured_Stderr errors;
    type("a_in", "abc");
    press_run();
    EXPECT_NE(errors.text().find("a_in"), std::string::npos) << errors.text();
    EXPECT_NE(errors.text().find("abc"), std::string::npos) << errors.text();
  }
  {
    const Captured_Stderr errors;
    type("a_in", "0.5");
    type("order_in", "2.0");
    press_run();
    EXPECT_NE(errors.text().find("order_in"), std::string::npos) << errors.text();
  }
  EXPECT_EQ(dialogs.errors(), 0);
  EXPECT_FALSE(window_gone());
  // The length is read before the order, so it is stored although the press stopped at 2.0, which
  // is not accepted as a whole number. The order keeps its initial 5.
  EXPECT_EQ(state.a, Number::floating(0.5));
  EXPECT_EQ(state.hkl_order, 5);
  type("order_in", "2");
  press_run();
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(state.hkl_order, 2);
}

// Beside the box, or the silence, of a press that ends early, the hint line names the entry and
// the rule; the next press replaces it.
struct Hint_Case {
  const char* name;
  const char* entry;
  const char* text;
  int boxes;             // "Out of Range" boxes of the press
  const char* mentions;  // in the hint
  const char* rule;      // in the hint
};

class Hint_Line : public Input_Window_Handlers, public ::testing::WithParamInterface<Hint_Case> {};

TEST_P(Hint_Line, NamesTheEntryAndTheRuleThatEndedThePress) {
  const Hint_Case& c = GetParam();
  fill_cubic();
  EXPECT_EQ(find<QLabel>("hint_label")->text(), "");
  type(c.entry, c.text);
  {
    // The text is not examined here; the capture keeps the message of a stopped press out of the
    // test output.
    const Captured_Stderr errors;
    press_run();
  }
  EXPECT_EQ(dialogs.errors(), c.boxes);
  for (const Fake_Dialogs::Error_Box& box : dialogs.error_boxes) {
    EXPECT_EQ(box.text, "Out of Range");
  }
  const QLabel* hint = find<QLabel>("hint_label");
  // A hint too long for the line is shown shortened, with the full text in the tool tip. An empty
  // tool tip means that the label already shows all of it.
  const QString whole = hint->toolTip().isEmpty() ? hint->text() : hint->toolTip();
  EXPECT_TRUE(whole.contains(c.mentions)) << whole.toStdString();
  EXPECT_TRUE(whole.contains(c.rule)) << whole.toStdString();
  EXPECT_LE(hint->fontMetrics().horizontalAdvance(hint->text()), hint->contentsRect().width());

  // The next press, refused elsewhere, names only its own entry.
  type(c.entry, c.name == std::string("OrderTooHigh") ? "5" : "10");
  // The entry above now holds an acceptable value, so a = 0 is the only thing left to refuse and
  // the old hint must be gone.
  type("a_in", "0");
  press_run();
  const QString next = find<QLabel>("hint_label")->text();
  EXPECT_TRUE(next.startsWith("a = 0.0 nm must be greater than 0")) << next.toStdString();
}

// Numbers outside their range open a box, while text that is no number, or no whole number where
// one is needed, ends the press silently. The voltage hint quotes the value as read, so a typed 0
// appears as 0.0.
const Hint_Case hint_cases[] = {
    {"VoltageZero", "accvolt_in", "0", 1, "accvolt = 0.0 kV", "must be greater than 0"},
    {"OrderTooHigh", "order_in", "11", 1, "11", "must lie between 1 and 10"},
    {"DeviationNotANumber", "spotD_in", "ten", 0, "spotD_in", "not a number"},
    {"OrderNotWhole", "order_in", "2.0", 0, "order_in", "not a whole number"},
};

INSTANTIATE_TEST_SUITE_P(Presses, Hint_Line, ::testing::ValuesIn(hint_cases), Row_Name());

TEST_F(Input_Window_Handlers, EnterInAnEntryPressesRun) {
  fill_cubic("0");
  QLineEdit* a = entry("a_in");
  // Qt has two codes here, Key_Return for the main key and Key_Enter for the keypad, and each must
  // press RUN exactly once.
  QTest::keyClick(a, Qt::Key_Return);
  EXPECT_EQ(dialogs.errors(), 1);
  type("a_in", "0.5");
  QTest::keyClick(entry("order_in"), Qt::Key_Enter);
  ASSERT_TRUE(window_deleted());
  EXPECT_EQ(dialogs.errors(), 1);
  EXPECT_EQ(state.a, Number::floating(0.5));
}

// run_input_window, driven from inside its own event loop.
class Run_Input_Window : public ::testing::Test {
 protected:
  // Finds the window that run_input_window makes for itself. The cast relies on the object name
  // start_window being used for an Input_Window only.
  static Input_Window* shown_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "start_window" && widget->isVisible()) {
        return static_cast<Input_Window*>(widget);
      }
    }
    return nullptr;
  }

  static void click(QWidget* window, const char* name) {
    QTest::mouseClick(window->findChild<QAbstractButton*>(name), Qt::LeftButton);
  }

  Parameter_State state;
  Fake_Dialogs dialogs;
};

TEST_F(Run_Input_Window, CloseRequestEndsTheLoopWithTheCodesOfTheOkPresses) {
  bool driven = false;
  // run_input_window blocks until its loop ends, so the clicks have to be queued beforehand. The
  // timer fires once that loop runs, and the captured locals are still alive then.
  QTimer::singleShot(0, [&] {
    QWidget* window = shown_window();
    ASSERT_NE(window, nullptr);
    click(window, "type_button7");
    click(window, "ok_button");
    click(window, "bravais_buttonb6");
    click(window, "ok_button2");
    click(window, "type_button2");
    click(window, "ok_button");
    // An ASSERT inside the lambda leaves only the lambda, so this flag proves that the clicks ran
    // to the end.
    driven = true;
    window->close();
  });
  run_input_window(state, dialogs);
  EXPECT_TRUE(driven);
  // RUN was never pressed, so these codes come from the OK buttons alone: the last system OK wrote
  // monoclinic, and the earlier stage-2 OK wrote the face-centred code, which the change of system
  // leaves in place.
  EXPECT_EQ(state.System_No, system_code::monoclinic);
  EXPECT_EQ(state.bravais, lattice_code::face_centred);
  EXPECT_EQ(shown_window(), nullptr);
  EXPECT_EQ(dialogs.errors(), 0);
}

TEST_F(Run_Input_Window, AcceptedRunEndsTheLoopAndTheNextPassOpensAgain) {
  for (const char* a : {"0.4", "0.3"}) {
    // Each pass needs its own timer, since a single shot fires once and every call opens a new
    // window.
    QTimer::singleShot(0, [&] {
      QWidget* window = shown_window();
      ASSERT_NE(window, nullptr);
      click(window, "type_button7");
      click(window, "ok_button");
      click(window, "ok_button2");
      auto* a_in = window->findChild<QLineEdit*>("a_in");
      a_in->selectAll();
      QTest::keyClicks(a_in, a);
      click(window, "run_button");
    });
    run_input_window(state, dialogs);
    EXPECT_EQ(state.a, Number::floating(std::stod(a)));
  }
  // After two passes the remembered length is that of the second.
  EXPECT_EQ(state.a_last, Number::floating(0.3));
  EXPECT_EQ(shown_window(), nullptr);
}

}  // namespace
}  // namespace orlenta::test
