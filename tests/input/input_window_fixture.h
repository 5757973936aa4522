// Test fixture: one input window on its own state, driven as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <string>

#include "fake_dialogs.h"
#include "input/input_window.h"
#include "session/parameter_state.h"
#include "wait.h"

namespace orlenta::test {

// One input window on a state of its own, shown headless, driven as a user would.
class Input_Window_Test : public ::testing::Test {
 protected:
  void SetUp() override { open_window(); }
  void TearDown() override { delete window.data(); }

  // A new window on the same state, as the next pass of the retry loop makes it.
  void open_window() {
    delete window.data();
    window = new Input_Window(state, dialogs);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }

  template <typename W = QWidget>
  W* find(const char* name) const {
    return window ? window->findChild<W*>(QString::fromUtf8(name)) : nullptr;
  }

  QLineEdit* entry(const char* name) const { return find<QLineEdit>(name); }

  QString entry_text(const char* name) const {
    const QLineEdit* widget = entry(name);
    return widget != nullptr ? widget->text() : QString("<no %1>").arg(name);
  }

  void click(const char* name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // A click at a point of the window, delivered to whatever widget lies on top there.
  void click_at(QPoint point) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  }

  void type(const char* name, const QString& text) {
    QLineEdit* widget = entry(name);
    ASSERT_NE(widget, nullptr) << name;
    widget->selectAll();
    QTest::keyClicks(widget, text);
  }

  void choose_system(Whole code) {
    click(("type_button" + std::to_string(code)).c_str());
    click("ok_button");
  }

  // Stage 2 with the lattice button of `button_number` (0: none clicked), then stage-2 OK.
  void choose_lattice(int button_number) {
    if (button_number != 0) {
      click(("bravais_buttonb" + std::to_string(button_number)).c_str());
    }
    click("ok_button2");
  }

  void press_run() { click("run_button"); }

  // An accepted window is deleted later, once the event loop runs.
  bool window_deleted() { return wait_until_destroyed(window); }

  // Whether the window is gone once the deletions already posted have run.
  bool window_gone() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
  }

  Parameter_State state;
  Fake_Dialogs dialogs;
  QPointer<Input_Window> window;
};

}  // namespace orlenta::test
