/*
 * Drives the program's retry loop from the first input window to the final quit, with a scripted
 * user in place of a person. The test body is blocked inside run_retry_loop while a timer looks
 * for newly shown top-level windows and runs one script step on each. The steps find widgets by
 * object name, act on them, and leave what they read in locals of the test. Those locals, the
 * final state and the saved image are checked once the loop has returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/retry_loop.h"
#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "output/output_window.h"
#include "session/parameter_state.h"
#include "widgets/dialogs.h"

namespace orlenta {
namespace {

// What a user does in one window, given that window once it shows.
using Window_Step = std::function<void(QWidget&)>;

// Plays the user: each time a new input or output window shows, the next step of the script
// runs on it. A watchdog closes every window if the passes stall.
class User {
 public:
  // The timer fires only while an event loop runs, so no step happens before the loop under test
  // spins one. The lambda holds this, so the object has to stay where it was built; destroying
  // poll_ ends the calls.
  explicit User(std::vector<Window_Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
    poll_.start(5);
    running_.start();
  }

  std::size_t steps_taken() const { return next_; }

 private:
  void poll() {
    // running_ is started once, in the constructor, so the 30 seconds cover the whole script and
    // not a single step.
    const bool stalled = running_.elapsed() > 30000;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // A window stays visible over many 5 ms ticks; comparing with last_ gives it one step
      // instead of one per tick.
      if (!widget->isVisible() || widget == last_) {
        continue;
      }
      // A window past the end of the script is reported and then closed, so that the loop under
      // test can go on instead of waiting for input nobody will give.
      if (stalled || next_ >= steps_.size()) {
        if (!stalled) {
          ADD_FAILURE() << "a window beyond the script: " << widget->objectName().toStdString();
        }
        widget->close();
        continue;
      }
      // last_ and next_ both change before the step's body runs, so if a step spins a nested event
      // loop, a re-entered poll() already sees this window as handled.
      last_ = widget;
      steps_[next_++](*widget);
      // The step may have closed or deleted windows, so the list taken before it must not be
      // walked any further.
      return;
    }
  }

  std::vector<Window_Step> steps_;
  std::size_t next_ = 0;
  // A QPointer turns null when its window is deleted, so a later window built at the same address
  // is not taken for the old one.
  QPointer<QWidget> last_;
  QTimer poll_;
  QElapsedTimer running_;
};

template <typename W>
W& child(QWidget& window, const char* name) {
  auto* widget = window.findChild<W*>(QString::fromUtf8(name));
  if (widget == nullptr) {
    ADD_FAILURE() << "no widget " << name << " in " << window.objectName().toStdString();
    // ADD_FAILURE only records the message; the throw is what keeps a null pointer from being
    // dereferenced in the return.
    throw std::runtime_error(name);
  }
  return *widget;
}

void click(QWidget& window, const char* name) {
  // Looking the widget up as QAbstractButton lets one helper serve push buttons and radio buttons
  // alike.
  QTest::mouseClick(&child<QAbstractButton>(window, name), Qt::LeftButton);
}

void type(QWidget& window, const char* name, const QString& text) {
  auto& entry = child<QLineEdit>(window, name);
  // With the old text selected, the first key typed replaces it. An empty text types no key and so
  // leaves the old value in place.
  entry.selectAll();
  QTest::keyClicks(&entry, text);
}

// The circles of the figure by grey level: 0 black (allowed), 0.75 (extinct).
std::map<double, int> circles_by_grey(const Figure& figure) {
  std::map<double, int> count;
  for (const Figure_Element& element : figure.elements) {
    if (const auto* circle = std::get_if<Figure_Circle>(&element)) {
      // The keys are compared as exact doubles, which works for 0 and 0.75 because both have an
      // exact binary form.
      ++count[circle->grey];
    }
  }
  return count;
}

// A whole typical pass as a user makes it: cubic, face centred, a = 0.4 nm along [0 0 1] at
// 200 kV; the pattern, a saved PNG, ReTry with every value filled in, and QUIT.
TEST(Typical_Pass, FromTheLatticeSystemToTheSavedImageAndBack) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString image = folder.filePath("fcc.png");
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  dialogs.answer = image;
  dialogs.errors_allowed = false;
  Parameter_State state;

  // Declared before the user because a step fills it by reference during the loop, and it is
  // compared after the loop ends.
  std::map<std::string, std::string> second_pass_entries;
  const User user({
      [](QWidget& input) {
        EXPECT_EQ(input.objectName(), "start_window");
        click(input, "type_button7");
        click(input, "ok_button");
        click(input, "bravais_buttonb6");
        click(input, "ok_button2");
        type(input, "a_in", "0.4");
        type(input, "incident_h_in", "0");
        type(input, "incident_k_in", "0");
        type(input, "incident_l_in", "1");
        type(input, "accvolt_in", "200");
        type(input, "cameraC_in", "1");
        type(input, "spotD_in", "10");
        type(input, "order_in", "5");
        click(input, "run_button");
      },
      [&](QWidget& output) {
        EXPECT_EQ(output.objectName(), "output_window");
        EXPECT_EQ(child<QLabel>(output, "Crystal_Type").text(), "Cubic / Face Centered");
        EXPECT_EQ(child<QLabel>(output, "Const_a").text(), "a = 0.4");
        EXPECT_EQ(child<QLabel>(output, "Const_alpha").text(), "α = 90");
        EXPECT_EQ(child<QLabel>(output, "IncidentD").text(), "Incident Beam Direction = ( 0 0 1 )");
        // The zero layer l = 0 of the 11 x 11 grid: h and k both even allowed, mixed extinct.
        const auto circles = circles_by_grey(static_cast<Output_Window&>(output).figure());
        // With h and k from -5 to 5 the even values are -4, -2, 0, 2 and 4, so 5 x 5 = 25 circles
        // are allowed and 121 - 25 = 96 are extinct. Two odd indices are extinct too, since l = 0
        // is even.
        EXPECT_EQ(circles.at(0.0), 25);
        EXPECT_EQ(circles.at(0.75), 96);
        click(output, "save_button");
        click(output, "retry_button");
      },
      [&](QWidget& input) {
        EXPECT_TRUE(child<QRadioButton>(input, "type_button7").isChecked());
        click(input, "ok_button");
        EXPECT_TRUE(child<QRadioButton>(input, "bravais_buttonb6").isChecked());
        click(input, "ok_button2");
        for (const char* name : {"a_in", "incident_h_in", "incident_k_in", "incident_l_in",
                                 "accvolt_in", "cameraC_in", "spotD_in", "order_in"}) {
          second_pass_entries[name] = child<QLineEdit>(input, name).text().toStdString();
        }
        // This pass ends by closing the window, not with run_button, and the script still expects
        // an output window after it.
        input.close();
      },
      [](QWidget& output) {
        EXPECT_EQ(child<QLabel>(output, "Crystal_Type").text(), "Cubic / Face Centered");
        click(output, "quit_button");
      },
  });

  run_retry_loop(state, dialogs, zone_dialogs);

  EXPECT_EQ(user.steps_taken(), 4u);
  EXPECT_EQ(state.RetryFlag, 0);
  EXPECT_EQ(dialogs.save_requests.size(), 1U);
  QImageReader reader(image);
  EXPECT_EQ(reader.format(), "png");
  EXPECT_GT(reader.size().width(), 1000);

  // Physical values come back as floating numbers, so the typed 200 reads 200.0, while the beam
  // direction and the order stay whole and read as typed.
  const std::map<std::string, std::string> expected = {
      {"a_in", "0.4"},        {"incident_h_in", "0"},  {"incident_k_in", "0"},
      {"incident_l_in", "1"}, {"accvolt_in", "200.0"}, {"cameraC_in", "1.0"},
      {"spotD_in", "10.0"},   {"order_in", "5"},
  };
  EXPECT_EQ(second_pass_entries, expected);
}

}  // namespace
}  // namespace orlenta
