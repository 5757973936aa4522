#include "app/retry_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "approx.h"
#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "output/output_window.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;  // found by argument-dependent lookup for the rows here
using test::Row_Name;

enum class Ending { Retry, Quit, Close };

// What the user sees of one output window, and what the state holds while it is shown.
struct Seen_Pass {
  QString crystal_type;
  double spotD = 0.0;  // deviation fraction used by the pass
  QString image_name;  // of the recorded pattern shown, if any
  std::optional<double> image_scale;
};

// Plays the user: closes every input window at once (the pass goes on with the state as it
// stands) and ends each output window as the script says, recording what it showed.
class User_Script {
 public:
  User_Script(const Parameter_State& state, std::vector<Ending> endings)
      : state_(state), endings_(std::move(endings)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { step(); });
    poll_.start(5);
    running_.start();
  }

  const std::vector<Seen_Pass>& seen() const { return seen_; }
  // What the user does in an output window before ending it, pass by pass from the first.
  std::vector<std::function<void(Output_Window&)>> actions;

 private:
  void step() {
    if (!gave_up_ && running_.elapsed() > 20000) {
      gave_up_ = true;
      ADD_FAILURE() << "the passes did not end as scripted; closing every window";
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible()) {
        continue;
      }
      if (gave_up_ || widget->objectName() == "start_window") {
        widget->close();
      } else if (widget->objectName() == "output_window" && widget != last_handled_) {
        last_handled_ = widget;
        end_output_window(*widget);
      }
    }
  }

  void end_output_window(QWidget& window) {
    const auto* header = window.findChild<QLabel*>("Crystal_Type");
    Seen_Pass seen{header != nullptr ? header->text() : QString(), state_.spotD.value(), {}, {}};
    if (auto* output = qobject_cast<Output_Window*>(&window); output && output->recorded()) {
      seen.image_name = output->image_name();
      seen.image_scale = output->recorded()->calibration.scale_nm_inv_per_px;
    }
    seen_.push_back(seen);
    if (auto* output = qobject_cast<Output_Window*>(&window);
        output && seen_.size() <= actions.size() && actions[seen_.size() - 1]) {
      actions[seen_.size() - 1](*output);
    }
    if (seen_.size() > endings_.size()) {
      ADD_FAILURE() << "an output window beyond the script";
      window.close();
      return;
    }
    switch (endings_[seen_.size() - 1]) {
      case Ending::Retry:
        QTest::mouseClick(window.findChild<QPushButton*>("retry_button"), Qt::LeftButton);
        break;
      case Ending::Quit:
        QTest::mouseClick(window.findChild<QPushButton*>("quit_button"), Qt::LeftButton);
        break;
      case Ending::Close:
        window.close();
        break;
    }
  }

  const Parameter_State& state_;
  std::vector<Ending> endings_;
  std::vector<Seen_Pass> seen_;
  QPointer<QWidget> last_handled_;
  QTimer poll_;
  QElapsedTimer running_;
  bool gave_up_ = false;
};

struct Loop_Case {
  const char* name;
  std::vector<Ending> endings;
  std::vector<double> spotD;  // the deviation fraction of each pass
};

class Retry_Loop_Test : public ::testing::TestWithParam<Loop_Case> {};

TEST_P(Retry_Loop_Test, RunsAPassPerReTryUntilQuitOrClose) {
  Parameter_State state;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  dialogs.saves_allowed = false;  // no pass of these tests saves
  dialogs.errors_allowed = false;
  const User_Script user(state, GetParam().endings);
  run_retry_loop(state, dialogs, zone_dialogs);

  EXPECT_EQ(state.RetryFlag, 0);
  ASSERT_EQ(user.seen().size(), GetParam().spotD.size());
  for (std::size_t pass = 0; pass < user.seen().size(); ++pass) {
    EXPECT_EQ(user.seen()[pass].crystal_type, "Triclinic / Primitive") << "pass " << pass;
    EXPECT_TRUE(test::near(user.seen()[pass].spotD, GetParam().spotD[pass], 1e-12, 0.0))
        << "pass " << pass << ": " << user.seen()[pass].spotD;
  }
  // The deviation entry still opens with the percentage.
  EXPECT_EQ(state.spotD_last, Number::whole(10));
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_NE(widget->objectName(), "output_window") << "a window outlived its pass";
  }
}

const Loop_Case loop_cases[] = {
    {"QuitAtOnce", {Ending::Quit}, {0.1}},
    {"CloseAtOnce", {Ending::Close}, {0.1}},
    {"ReTryThenQuit", {Ending::Retry, Ending::Quit}, {0.1, 0.001}},
    {"ReTryTwiceThenClose", {Ending::Retry, Ending::Retry, Ending::Close}, {0.1, 0.001, 1e-5}},
};

INSTANTIATE_TEST_SUITE_P(Passes, Retry_Loop_Test, ::testing::ValuesIn(loop_cases), Row_Name());

// An image opened in one pass, and the scale typed for it, are still there after ReTry.
TEST(Retry_Loop, AnOpenedImageAndItsCalibrationStayAcrossReTry) {
  QTemporaryDir dir;
  const QString path = dir.filePath("recorded.png");
  QImage picture(64, 48, QImage::Format_Grayscale8);
  picture.fill(40);
  ASSERT_TRUE(picture.save(path));
  Parameter_State state;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  dialogs.saves_allowed = false;
  dialogs.errors_allowed = false;
  User_Script user(state, {Ending::Retry, Ending::Quit});
  constexpr double typed_scale = 0.0125;
  user.actions.push_back([&](Output_Window& window) {
    ASSERT_TRUE(window.show_image(path));
    auto* entry = window.findChild<QLineEdit*>("image_scale_entry");
    ASSERT_NE(entry, nullptr);
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, QString::number(typed_scale));
    QTest::keyClick(entry, Qt::Key_Return);
  });
  run_retry_loop(state, dialogs, zone_dialogs);
  ASSERT_EQ(user.seen().size(), 2U);
  EXPECT_FALSE(user.seen()[0].image_scale.has_value());
  EXPECT_EQ(user.seen()[1].image_name, "recorded.png");
  ASSERT_TRUE(user.seen()[1].image_scale.has_value());
  EXPECT_DOUBLE_EQ(*user.seen()[1].image_scale, typed_scale);
}

TEST(Retry_Loop, EndsAtOnceWhenRetryFlagIsZero) {
  Parameter_State state;
  state.RetryFlag = 0;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  dialogs.saves_allowed = false;  // no pass of these tests saves
  dialogs.errors_allowed = false;
  const User_Script user(state, {});
  run_retry_loop(state, dialogs, zone_dialogs);
  EXPECT_TRUE(user.seen().empty());
  EXPECT_EQ(state.spotD, Number::whole(10));
}

}  // namespace
}  // namespace orlenta
