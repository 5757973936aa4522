/*
 * Checks how label source text becomes barred text on screen. Parsing splits a dollar-delimited
 * string into barred and plain runs, layout turns a source string into text pieces and bar
 * rectangles relative to an anchor, and painting shifts that layout to a point in an image. Text
 * measurement is tested by itself and also serves as the yardstick for the gap between bar and
 * digits. Coordinates are in pixels with y growing downward, so a smaller y lies higher.
 */
#include "figure/math_text.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

namespace orlenta {
namespace {

struct Parse_Case {
  const char* name;
  const char* source;
  std::vector<Math_Run> runs;
};

class Parse_Math_Text : public ::testing::TestWithParam<Parse_Case> {};

// Whole run lists are compared, so the way the text is split counts as well as its characters. In
// the first case each backslash-space yields a real space and plain neighbours merge, giving the
// three runs "(1 ", barred "1" and " 0)".
TEST_P(Parse_Math_Text, Runs) {
  EXPECT_EQ(parse_math_text(GetParam().source), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parse_Math_Text,
    ::testing::Values(
        Parse_Case{"Label_With_One_Bar",
                   "$(1\\ \\overline{1}\\ 0)$",
                   {{"(1 ", false}, {"1", true}, {" 0)", false}}},
        Parse_Case{"One_Bar_Over_Both_Digits",
                   "$(\\overline{10}\\ 0\\ 10)$",
                   {{"(", false}, {"10", true}, {" 0 10)", false}}},
        Parse_Case{"Label_Without_Bars", "$(0\\ 0\\ 0)$", {{"(0 0 0)", false}}},
        Parse_Case{
            "Two_Groups_Two_Bars", "$\\overline{1}\\overline{2}$", {{"1", true}, {"2", true}}},
        Parse_Case{"Plain_Text_Stays_As_It_Is", "no pattern here", {{"no pattern here", false}}},
        Parse_Case{"Spaces_In_Math_Are_Dropped", "$a b$", {{"ab", false}}},
        Parse_Case{"Lone_Dollar_Is_Plain", "cost $5", {{"cost $5", false}}},
        Parse_Case{
            "Text_Around_Math", "x $\\overline{2}$ y", {{"x ", false}, {"2", true}, {" y", false}}},
        Parse_Case{"Unknown_Command_Is_Plain", "$\\alpha$", {{"\\alpha", false}}},
        Parse_Case{"Unclosed_Group_Runs_To_The_End", "$\\overline{12$", {{"12", true}}},
        Parse_Case{"Nested_Bar_Stays_One_Bar", "$\\overline{1\\overline{2}}$", {{"12", true}}},
        Parse_Case{"Empty", "", {}}),
    test::Row_Name());

QFont label_font(int pixel_size) {
  QFont font(QStringLiteral("Times New Roman"));
  font.setPixelSize(pixel_size);
  return font;
}

TEST(Layout_Math_Text, Centred_On_The_Anchor_With_Its_Top_Edge_There) {
  const QFont font = label_font(40);
  const Math_Text_Layout layout = layout_math_text("$(1\\ \\overline{1}\\ 0)$", font);
  ASSERT_EQ(layout.pieces.size(), 3u);
  // The width comes from the string as displayed, "(1 1 0)": the first piece must start half of it
  // left of the anchor and the last must end half of it to the right.
  const QFontMetricsF metrics(font);
  const double width = metrics.horizontalAdvance(QStringLiteral("(1 1 0)"));
  EXPECT_NEAR(layout.pieces.front().origin.x(), -width / 2.0, 0.25);
  const Math_Text_Layout::Piece& last = layout.pieces.back();
  EXPECT_NEAR(last.origin.x() + metrics.horizontalAdvance(last.text), width / 2.0, 0.5);
  EXPECT_DOUBLE_EQ(layout.bounds.top(), 0.0);
  EXPECT_GT(layout.bounds.bottom(), layout.pieces.front().origin.y());  // parentheses descend
  ASSERT_EQ(layout.bars.size(), 1u);
  EXPECT_GE(layout.bars[0].top(), 0.0);
}

TEST(Layout_Math_Text, Bar_Spans_The_Whole_Group_Above_The_Digits) {
  const QFont font = label_font(40);
  const Math_Text_Layout layout = layout_math_text("$\\overline{10}$", font);
  ASSERT_EQ(layout.bars.size(), 1u);
  const QFontMetricsF metrics(font);
  EXPECT_NEAR(layout.bars[0].width(), metrics.horizontalAdvance(QStringLiteral("10")), 0.1);
  EXPECT_GT(layout.bars[0].height(), 0.0);
  const double baseline = layout.pieces.front().origin.y();
  const double digit_top = baseline + metrics.tightBoundingRect(QStringLiteral("10")).top();
  EXPECT_LT(layout.bars[0].bottom(), digit_top);
}

// The top of the digits below the baseline origin of a layout's first piece.
double digit_top(const Math_Text_Layout& layout, const QFont& font) {
  // The ink top is negative above the baseline. All ten digits are measured together, so the
  // result does not depend on which digits a label holds.
  return layout.pieces.front().origin.y() +
         measure_text(font, QStringLiteral("0123456789")).ink.top();
}

class Small_Type_Bar : public ::testing::TestWithParam<int> {};

// At 11 pixels the large-type proportions would give a bar of 0.07 * 11 = 0.77 pixels and a gap of
// 0.08 * 11 = 0.88, both under one pixel. Hence the floor of one pixel for each, with edges on
// whole pixels so that the bar fills entire rows instead of blending into the next ones.
TEST_P(Small_Type_Bar, Covers_Whole_Pixels_With_A_Clear_Pixel_Above_The_Digits) {
  const QFont font = label_font(GetParam());
  const Math_Text_Layout layout = layout_math_text("$(\\overline{4}\\ \\overline{1}\\ 0)$", font);
  ASSERT_EQ(layout.bars.size(), 2u);
  for (const QRectF& bar : layout.bars) {
    EXPECT_GE(bar.height(), 1.0);
    EXPECT_EQ(bar.top(), std::round(bar.top()));
    EXPECT_EQ(bar.bottom(), std::round(bar.bottom()));
    EXPECT_GE(bar.top(), 0.0);
    // Digit ink starts a whole pixel below the bar, so a light row parts them.
    EXPECT_GE(digit_top(layout, font), bar.bottom() + 1.0);
  }
}

// 8-point labels at 100 and 200 dpi, and 10 points at 100 dpi.
INSTANTIATE_TEST_SUITE_P(Pixel_Sizes, Small_Type_Bar, ::testing::Values(11, 14, 22));

class Large_Type_Bar : public ::testing::TestWithParam<int> {};

// At these sizes thickness and gap are plain fractions of the em: 3.08 and 3.52 pixels at 44, 7
// and 8 at 100. The 1e-9 tolerance leaves no room for rounding to whole pixels.
TEST_P(Large_Type_Bar, Keeps_Its_Proportions_Of_The_Em) {
  const QFont font = label_font(GetParam());
  const double em = GetParam();
  const Math_Text_Layout layout = layout_math_text("$\\overline{10}$", font);
  ASSERT_EQ(layout.bars.size(), 1u);
  EXPECT_NEAR(layout.bars[0].height(), 0.07 * em, 1e-9);
  EXPECT_NEAR(digit_top(layout, font) - layout.bars[0].bottom(), 0.08 * em, 1e-9);
}

// 8-point labels at 400 dpi and larger type.
INSTANTIATE_TEST_SUITE_P(Pixel_Sizes, Large_Type_Bar, ::testing::Values(44, 100));

// The room a bar needs must not push the text of a barred label below that of its neighbours.
TEST(Layout_Math_Text, Labels_With_And_Without_Bars_Share_The_Baseline) {
  const QFont font = label_font(11);
  const double with_bar = layout_math_text("$(1\\ \\overline{1}\\ 0)$", font).pieces[0].origin.y();
  const double without = layout_math_text("$(1\\ 1\\ 0)$", font).pieces[0].origin.y();
  EXPECT_DOUBLE_EQ(with_bar, without);
}

TEST(Layout_Math_Text, Empty_Source_Draws_Nothing) {
  const Math_Text_Layout layout = layout_math_text("", label_font(11));
  EXPECT_TRUE(layout.pieces.empty());
  EXPECT_TRUE(layout.bars.empty());
}

// The second font is four times the first (44 / 11), so a tolerance of 0.05 at the large size
// allows an error of only 0.0125 pixels at the small one. Metrics rounded to whole pixels would
// hardly pass.
TEST(Measure_Text, Scales_Exactly_With_The_Font_Size) {
  const Text_Extent small = measure_text(label_font(11), QStringLiteral("(5 0 10)"));
  const Text_Extent large = measure_text(label_font(44), QStringLiteral("(5 0 10)"));
  EXPECT_NEAR(small.ink.top() * 4.0, large.ink.top(), 0.05);
  EXPECT_NEAR(small.ink.bottom() * 4.0, large.ink.bottom(), 0.05);
  EXPECT_NEAR(small.ink.left() * 4.0, large.ink.left(), 0.05);
  EXPECT_NEAR(small.ink.right() * 4.0, large.ink.right(), 0.05);
  EXPECT_NEAR(small.advance * 4.0, large.advance, 0.05);
  EXPECT_LT(small.ink.top(), 0.0);     // above the baseline
  EXPECT_GT(small.ink.bottom(), 0.0);  // the parentheses descend
  EXPECT_NEAR(large.advance, QFontMetricsF(label_font(44)).horizontalAdvance("(5 0 10)"), 0.5);
}

TEST(Measure_Text, Empty_Text_Has_No_Extent) {
  const Text_Extent extent = measure_text(label_font(11), QString());
  EXPECT_TRUE(extent.ink.isNull());
  EXPECT_EQ(extent.advance, 0.0);
}

TEST(Draw_Math_Text, Bar_Is_Painted_In_The_Pen_Colour) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QFont font = label_font(100);
  const Math_Text_Layout layout = layout_math_text("$\\overline{1}$", font);
  const QPointF anchor(100.0, 20.0);
  {
    // The painter lives in its own block so that it has finished with the image before a pixel is
    // read back.
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(200, 0, 0));
    draw_math_text(painter, layout, anchor);
  }
  ASSERT_EQ(layout.bars.size(), 1u);
  // Bars are stored relative to the anchor, so the rectangle is shifted by it to find the pixel.
  // At 100 pixels the bar is about 7 thick, which keeps its centre clear of blended edges.
  const QPointF middle = layout.bars[0].translated(anchor).center();
  EXPECT_EQ(image.pixelColor(middle.toPoint()), QColor(200, 0, 0));
}

}  // namespace
}  // namespace orlenta
