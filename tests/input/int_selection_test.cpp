/*
 * Checks that Int_Selection keeps one integer and the marks of its radio buttons in step, whether
 * a click or set_value changes it. Several buttons may carry one value, and a value may have no
 * button.
 */
#include "input/int_selection.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>
#include <QWidget>

namespace orlenta {
namespace {

// Three buttons on one selection, the first two sharing a value, as the trigonal "Rhombohedral
// Setting (Primitive)" shares 1 with "Primitive".
class Int_Selection_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    for (QRadioButton*& button : buttons) {
      button = new QRadioButton("choice", &parent);
      // Radio buttons under one parent exclude each other by default, and the first two could then
      // never be checked together.
      button->setAutoExclusive(false);
    }
    parent.show();
    selection.bind(buttons[0], 1);
    selection.bind(buttons[1], 1);
    selection.bind(buttons[2], 8);
  }

  std::array<bool, 3> checked() const {
    return {buttons[0]->isChecked(), buttons[1]->isChecked(), buttons[2]->isChecked()};
  }

  QWidget parent;
  std::array<QRadioButton*, 3> buttons{};
  // Declared last and so destroyed first, while the parent and its buttons still exist.
  Int_Selection selection{nullptr, 1};
};

TEST_F(Int_Selection_Test, EveryButtonCarryingTheStartValueShowsChosen) {
  EXPECT_EQ(checked(), (std::array{true, true, false}));
}

TEST_F(Int_Selection_Test, ClickSetsTheValueAndMovesTheMark) {
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  EXPECT_EQ(selection.value(), 8);
  EXPECT_EQ(checked(), (std::array{false, false, true}));
}

TEST_F(Int_Selection_Test, ClickOnTheChosenButtonKeepsItChosen) {
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  EXPECT_EQ(selection.value(), 1);
  EXPECT_EQ(checked(), (std::array{true, true, false}));
}

TEST_F(Int_Selection_Test, ValueThatNoButtonCarriesShowsNoneChosen) {
  selection.set_value(7);
  EXPECT_EQ(selection.value(), 7);
  EXPECT_EQ(checked(), (std::array{false, false, false}));
  selection.set_value(8);
  EXPECT_EQ(checked(), (std::array{false, false, true}));
}

TEST_F(Int_Selection_Test, ButtonDeletedBeforeTheSelectionIsLeftAlone) {
  // The selection still has this button bound; setting its value must skip it and still unmark the
  // other two.
  delete buttons[2];
  selection.set_value(8);
  EXPECT_FALSE(buttons[0]->isChecked());
  EXPECT_FALSE(buttons[1]->isChecked());
}

}  // namespace
}  // namespace orlenta
