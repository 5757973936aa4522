/*
 * Checks that text is fitted into a pixel width and a number of lines by keeping, wrapping or
 * cutting it, and that a label carries the whole text as its tool tip only when cut. Widths are
 * measured from sample strings in the label font, so the cases don't depend on fixed pixel counts.
 */
#include "widgets/fitted_text.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include "widgets/styles.h"

namespace orlenta {
namespace {

class Fitted_Text : public ::testing::Test {
 protected:
  QFontMetrics metrics{style_font(Style::Label)};
  int width_of(const QString& text) const { return metrics.horizontalAdvance(text); }
};

TEST_F(Fitted_Text, TextThatFitsIsKeptAsItIs) {
  const QString text = "(2 0 0)  d = 0.2 nm\nR = 18.51 mm  weight = 1.000";
  EXPECT_EQ(fitted_text(text, metrics, width_of("R = 18.51 mm  weight = 1.000"), 2), text);
}

TEST_F(Fitted_Text, ALongLineWrapsAtSpacesIntoTheLinesThereAre) {
  // The width ends exactly at the comma, so "may appear" must move down and the space before it
  // becomes the line break.
  const int width = width_of("absent (glide or screw),");
  EXPECT_EQ(fitted_text("absent (glide or screw), may appear", metrics, width, 2),
            "absent (glide or screw),\nmay appear");
}

TEST_F(Fitted_Text, WhatRunsPastTheLastLineIsCutWithAnEllipsis) {
  const int width = width_of("first line");
  const QString shown = fitted_text("first line\nsecond line and more words", metrics, width, 2);
  const QStringList lines = shown.split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "first line");
  // The ellipsis is the single character U+2026, not three dots, and it must fit within the width
  // too.
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
  EXPECT_LE(width_of(lines[1]), width);
}

TEST_F(Fitted_Text, ALabelShowsTheFitAndTipsTheWholeTextOnlyWhenCut) {
  QLabel label;
  label.setFont(style_font(Style::Label));
  const QString whole = "Trigonal / Hexagonal-Setting / Al2 O3, R -3 c";
  show_fitted(label, whole, width_of("Trigonal / Hexagonal"));
  EXPECT_NE(label.text(), whole);
  EXPECT_EQ(label.toolTip(), whole);
  // Reusing the same label proves that a text that fits clears the tip left by the cut one.
  show_fitted(label, "Cubic", width_of("Trigonal / Hexagonal"));
  EXPECT_EQ(label.text(), "Cubic");
  EXPECT_TRUE(label.toolTip().isEmpty());
}

}  // namespace
}  // namespace orlenta
