/*
 * Paints figures onto in-memory images and reads pixels back, alongside checks of the bare layout
 * numbers. A test builds a figure by hand or takes the fixture's diffraction pattern, render()
 * paints it, and figure_layout() turns data coordinates into the pixel to look at. Image and
 * layout have to be made with the same figure and dpi, or the probe lands in the wrong place. Grey
 * runs from 0 for black to 255 for white, and the thresholds between them allow for antialiased
 * edges.
 */
#include "figure_renderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "axis_ticks.h"
#include "math_text.h"
#include "pattern_figure.h"
#include "pattern_fixtures.h"

namespace orlenta {
namespace {

using test::cubic_f_001;
using test::cubic_f_state;

// The figure painted onto a white image of its own size.
QImage render(const Figure& figure, double dpi) {
  // Rounded rather than truncated, so that a product such as 599.9999 still gives 600 pixels.
  const int w = static_cast<int>(std::lround(figure.width_in * dpi));
  const int h = static_cast<int>(std::lround(figure.height_in * dpi));
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);  // shows anything paint_figure leaves unpainted
  QPainter painter(&image);
  paint_figure(painter, figure, dpi);
  return image;
}

// Grey value of the pixel nearest to the point, which has to lie inside the image. A pixel left in
// render()'s red reads as 87, below the 128 threshold for ink, so it is the checks for white that
// expose unpainted places.
int grey_at(const QImage& image, QPointF point) {
  return qGray(image.pixel(point.toPoint()));
}

// A figure with axes but no elements; lo and hi bound both x and y.
Figure figure_with_range(double lo, double hi) {
  Figure figure;
  figure.range = Axis_Range{lo, hi};
  return figure;
}

TEST(Figure_Layout, Square_Plot_Area_Inside_The_Figure_At_Equal_Scale) {
  const Figure figure = figure_with_range(-10.0, 10.0);
  const Figure_Layout layout = figure_layout(figure, 100.0);
  const QRectF& plot = layout.plot_area;
  EXPECT_EQ(plot.width(), plot.height());
  EXPECT_GE(plot.width(), 400.0);  // most of the 600-pixel figure
  EXPECT_TRUE(QRectF(0, 0, 600, 600).contains(plot));
  ASSERT_TRUE(layout.view.has_value());
  // Data y grows upwards while device y grows downwards, so the lowest data corner maps to the
  // bottom left of the rectangle.
  EXPECT_EQ(layout.to_device(-10.0, -10.0), plot.bottomLeft());
  EXPECT_EQ(layout.to_device(10.0, 10.0), plot.topRight());
  EXPECT_EQ(layout.to_device(0.0, 0.0), plot.center());
  // The scale is in pixels per data unit: the range spans 20 units, so a plot 400 pixels wide
  // would have a scale of 20.
  EXPECT_DOUBLE_EQ(layout.scale, plot.width() / 20.0);
}

// Half a pixel of rounding at 100 dpi becomes two pixels when multiplied by 4, hence the tolerance
// of 2.
TEST(Figure_Layout, Scales_With_The_Resolution) {
  const Figure figure = figure_with_range(-10.0, 10.0);
  const QRectF at_100 = figure_layout(figure, 100.0).plot_area;
  const QRectF at_400 = figure_layout(figure, 400.0).plot_area;
  EXPECT_NEAR(at_400.left(), 4.0 * at_100.left(), 2.0);
  EXPECT_NEAR(at_400.width(), 4.0 * at_100.width(), 2.0);
}

// A range from 0 to 0 has no width to divide the plot width by. The view becomes one unit to
// either side of the value, which keeps the scale finite.
TEST(Figure_Layout, Zero_Width_Range_Is_Widened_To_A_Square_Around_It) {
  const Figure_Layout layout = figure_layout(figure_with_range(0.0, 0.0), 100.0);
  ASSERT_TRUE(layout.view.has_value());
  EXPECT_EQ(*layout.view, (Axis_Range{-1.0, 1.0}));
  EXPECT_TRUE(std::isfinite(layout.scale));
}

// The default widening to one unit would leave the label at y = -1.25 outside the view. The
// expected half width is 2.5, twice the label's distance from the spot.
TEST(Figure_Layout, Widened_View_Holds_The_Label_Of_A_Lone_Spot) {
  Figure figure = figure_with_range(0.0, 0.0);
  figure.elements.push_back(Figure_Circle{0.0, 0.0, 25.0, 0.0});
  figure.elements.push_back(Figure_Text{0.0, -1.25, "$(0\\ 0\\ 0)$", 8.0, 0.0});
  const Figure_Layout layout = figure_layout(figure, 100.0);
  ASSERT_TRUE(layout.view.has_value());
  EXPECT_EQ(*layout.view, (Axis_Range{-2.5, 2.5}));
}

TEST(Figure_Layout, Range_That_Is_Not_Finite_Or_Missing_Has_No_View) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(figure_layout(figure_with_range(nan, 1.0), 100.0).view.has_value());
  EXPECT_FALSE(figure_layout(figure_with_range(-inf, 1.0), 100.0).view.has_value());
  // Both ends are finite, but their difference of 2e308 is beyond the largest double, about
  // 1.8e308, and overflows to infinity.
  EXPECT_FALSE(figure_layout(figure_with_range(-1e308, 1e308), 100.0).view.has_value());
  EXPECT_FALSE(figure_layout(Figure{}, 100.0).view.has_value());
}

// Builds the same pattern afresh before each test. The result is kept beside the figure because
// tests take spot positions and the label offset from it.
class Pattern_Picture : public ::testing::Test {
 protected:
  void SetUp() override {
    result_ = cubic_f_001(5);
    figure_ = build_pattern_figure(result_, cubic_f_state());
  }
  Diffraction_Result result_;
  Figure figure_;
};

TEST_F(Pattern_Picture, Black_Allowed_And_Grey_Extinct_Spots_On_White) {
  for (const double dpi : {100.0, 400.0}) {
    const QImage image = render(figure_, dpi);
    const Figure_Layout layout = figure_layout(figure_, dpi);
    // A corner pixel far from the plot: white here shows that the background is painted over the
    // red fill.
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255)) << dpi;
    EXPECT_EQ(grey_at(image, layout.to_device(0.0, 0.0)), 0) << dpi;
    const Spot& extinct = result_.diff_spot_ext[40];
    // 191 is three quarters of the way from black to white, 0.75 * 255 = 191.25; the margin of 2
    // covers rounding.
    EXPECT_NEAR(grey_at(image, layout.to_device(extinct.x, extinct.y)), 191, 2) << dpi;
  }
}

// Counts dark pixels along the row through the central spot. Five points at 400 dpi are 5 * 400 /
// 72 = 27.8 pixels, well within the 81 pixels scanned, and the threshold at mid grey counts an
// edge pixel when it is at least about half covered.
TEST_F(Pattern_Picture, Spot_Of_Weight_One_Is_Five_Points_Across) {
  const double dpi = 400.0;
  const QImage image = render(figure_, dpi);
  const QPoint centre = figure_layout(figure_, dpi).to_device(0.0, 0.0).toPoint();
  int dark = 0;
  for (int x = centre.x() - 40; x <= centre.x() + 40; ++x) {
    dark += qGray(image.pixel(x, centre.y())) < 128 ? 1 : 0;
  }
  EXPECT_NEAR(dark, 5.0 * dpi / 72.0, 1.5);
}

TEST_F(Pattern_Picture, Hanging_Labels_Stay_Inside_The_Figure) {
  for (const double dpi : {100.0, 400.0}) {
    const QRectF bounds = drawn_bounds(figure_, dpi);
    const QRectF plot = figure_layout(figure_, dpi).plot_area;
    // A tenth of an inch, 10 pixels at 100 dpi and 40 at 400, is more than the frame's line alone
    // could reach.
    EXPECT_GT(bounds.bottom(), plot.bottom() + 0.1 * dpi) << dpi;  // labels and tick numbers
    EXPECT_LT(bounds.left(), plot.left() - 0.1 * dpi) << dpi;      // tick numbers
    EXPECT_TRUE(QRectF(0.0, 0.0, 6.0 * dpi, 6.0 * dpi).contains(bounds)) << dpi;
  }
}

TEST_F(Pattern_Picture, Label_Below_The_Lowest_Spot_Is_Not_Cut_Off) {
  const double dpi = 100.0;
  const QImage image = render(figure_, dpi);
  const Figure_Layout layout = figure_layout(figure_, dpi);
  // The label of (0 -5 0) hangs below the bottom edge; some of its ink lies there.
  const double offset = label_offset(result_, cubic_f_state());
  // Has to match the font the label is painted in, or the box misses its ink. 8 points at 100 dpi
  // are 8 * 100 / 72 = 11.1, so 11 pixels.
  const QFont font = [] {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(11);
    return f;
  }();
  // The lowest spot sits on the lower end of the view, and its label is anchored one offset
  // further down.
  const QPointF anchor = layout.to_device(0.0, layout.view->lo - offset);
  const QRectF box = layout_math_text("$(0\\ \\overline{5}\\ 0)$", font).bounds.translated(anchor);
  // Makes sure that part of the label really hangs below the frame; otherwise the scan would have
  // no rows to search.
  ASSERT_GT(box.bottom(), layout.plot_area.bottom() + 2.0);
  int dark = 0;
  // Starts two pixels below the edge so that the frame's own line is not counted as label ink.
  for (int y = static_cast<int>(layout.plot_area.bottom()) + 2; y < box.bottom(); ++y) {
    for (int x = static_cast<int>(box.left()); x < box.right(); ++x) {
      dark += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    }
  }
  EXPECT_GT(dark, 10);
}

TEST_F(Pattern_Picture, Drawn_Bounds_Are_Tight_On_Every_Side) {
  const double dpi = 100.0;
  const QImage image = render(figure_, dpi);
  // toAlignedRect() grows the bounds to whole pixels, so the outermost row or column may be barely
  // touched by ink.
  const QRect box = drawn_bounds(figure_, dpi).toAlignedRect();
  auto ink_in_row = [&](int y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 230) {
        return true;
      }
    }
    return false;
  };
  auto ink_in_column = [&](int x) {
    for (int y = box.top(); y <= box.bottom(); ++y) {
      if (qGray(image.pixel(x, y)) < 230) {
        return true;
      }
    }
    return false;
  };
  // Each side may have its first ink one pixel further in, because of that growth. Two pixels
  // outside the box there must be none; the row or column directly outside is left open for faint
  // edges.
  EXPECT_TRUE(ink_in_row(box.top()) || ink_in_row(box.top() + 1));
  EXPECT_TRUE(ink_in_row(box.bottom()) || ink_in_row(box.bottom() - 1));
  EXPECT_TRUE(ink_in_column(box.left()) || ink_in_column(box.left() + 1));
  EXPECT_TRUE(ink_in_column(box.right()) || ink_in_column(box.right() - 1));
  EXPECT_FALSE(ink_in_row(box.top() - 2));
  EXPECT_FALSE(ink_in_row(box.bottom() + 2));
  EXPECT_FALSE(ink_in_column(box.left() - 2));
  EXPECT_FALSE(ink_in_column(box.right() + 2));
}

TEST_F(Pattern_Picture, Tick_Numbers_Stay_Clear_Of_The_Hanging_Labels) {
  const double dpi = 100.0;
  const QImage image = render(figure_, dpi);
  const QRectF plot = figure_layout(figure_, dpi).plot_area;
  const QRect box = drawn_bounds(figure_, dpi).toAlignedRect();
  // Below the frame and its ticks come the hanging labels, then the tick numbers: a white row
  // must part the two bands.
  std::vector<bool> inked;
  // Six pixels down is past the frame and its tick marks, which would otherwise count as the first
  // band.
  for (int y = static_cast<int>(plot.bottom()) + 6; y <= box.bottom(); ++y) {
    bool any = false;
    for (int x = box.left(); x <= box.right() && !any; ++x) {
      any = qGray(image.pixel(x, y)) < 230;
    }
    inked.push_back(any);
  }
  // Looks for the sequence ink, white, ink. With rows {white, ink, ink, white, ink}, first_ink is
  // row 1, gap is row 3 and the last search finds row 4. If the bands touch, gap is already the
  // end and nothing is found after it.
  const auto first_ink = std::find(inked.begin(), inked.end(), true);
  const auto gap = std::find(first_ink, inked.end(), false);
  ASSERT_NE(first_ink, inked.end());
  EXPECT_NE(std::find(gap, inked.end(), true), inked.end()) << "labels and numbers run together";
}

// Six pixels at 400 dpi correspond to one and a half at 100 dpi, room for rounding of positions
// and glyphs.
TEST_F(Pattern_Picture, Same_Picture_At_Every_Resolution) {
  const QRectF at_100 = drawn_bounds(figure_, 100.0);
  const QRectF at_400 = drawn_bounds(figure_, 400.0);
  EXPECT_NEAR(at_400.left(), 4.0 * at_100.left(), 6.0);
  EXPECT_NEAR(at_400.top(), 4.0 * at_100.top(), 6.0);
  EXPECT_NEAR(at_400.right(), 4.0 * at_100.right(), 6.0);
  EXPECT_NEAR(at_400.bottom(), 4.0 * at_100.bottom(), 6.0);
}

// The circle is centred on the right border with a radius of 25 points, about 35 pixels. Both
// probes, 10 pixels to either side, would be black without the clipping.
TEST(Figure_Picture, Circles_Are_Cut_At_The_Border_Of_The_Plot_Area) {
  Figure figure = figure_with_range(-10.0, 10.0);
  figure.elements.push_back(Figure_Circle{10.0, 0.0, 2500.0, 0.0});  // 50 points across
  const QImage image = render(figure, 100.0);
  const Figure_Layout layout = figure_layout(figure, 100.0);
  const QPointF edge = layout.to_device(10.0, 0.0);
  EXPECT_EQ(grey_at(image, edge - QPointF(10.0, 0.0)), 0);
  EXPECT_EQ(grey_at(image, edge + QPointF(10.0, 0.0)), 255);
}

TEST(Figure_Picture, All_Circles_Lie_Beneath_All_Texts_Later_Over_Earlier) {
  Figure figure = figure_with_range(-10.0, 10.0);
  // A label with a broad bar, then a grey circle over the same place, added later.
  figure.elements.push_back(Figure_Text{0.0, 5.0, "$\\overline{000}$", 72.0, 0.0});
  figure.elements.push_back(Figure_Circle{0.0, 5.0, 40000.0, 0.75});
  // Two circles at one place: the later one shows.
  figure.elements.push_back(Figure_Circle{-5.0, -5.0, 400.0, 0.0});
  figure.elements.push_back(Figure_Circle{-5.0, -5.0, 400.0, 0.75});
  const double dpi = 100.0;
  const QImage image = render(figure, dpi);
  const Figure_Layout layout = figure_layout(figure, dpi);

  // 72 points at 100 dpi are 100 pixels, so this layout puts the bar where the painted text has
  // it.
  QFont font(QStringLiteral("Times New Roman"));
  font.setPixelSize(100);
  const Math_Text_Layout text = layout_math_text("$\\overline{000}$", font);
  ASSERT_EQ(text.bars.size(), 1u);
  const QPointF bar = text.bars[0].translated(layout.to_device(0.0, 5.0)).center();
  EXPECT_EQ(grey_at(image, bar), 0);
  EXPECT_NEAR(grey_at(image, bar + QPointF(0.0, -30.0)), 191, 2);  // the circle above the bar
  EXPECT_NEAR(grey_at(image, layout.to_device(-5.0, -5.0)), 191, 2);
}

TEST(Figure_Picture, Light_Grid_Lines_Under_The_Circles_Only_When_Switched_On) {
  Figure figure = figure_with_range(-10.0, 10.0);
  figure.elements.push_back(Figure_Circle{0.0, 0.0, 25.0, 0.0});
  const Axis_Ticks ticks = nice_ticks(-10.0, 10.0);
  ASSERT_EQ(ticks.step, 5.0);
  const double dpi = 400.0;
  const Figure_Layout layout = figure_layout(figure, dpi);
  // On the vertical line at x = 5 and halfway between the horizontal ones at 0 and 5, so only one
  // line passes through it. The later probe at (2.5, 2.5) lies clear of both directions.
  const QPointF on_line = layout.to_device(5.0, 2.5);

  figure.grid = true;
  const QImage with_grid = render(figure, dpi);
  const int line = grey_at(with_grid, on_line);
  EXPECT_GT(line, 150);
  EXPECT_LT(line, 250);
  EXPECT_EQ(grey_at(with_grid, layout.to_device(0.0, 0.0)), 0);  // the spot covers the line
  EXPECT_EQ(grey_at(with_grid, layout.to_device(2.5, 2.5)), 255);

  figure.grid = false;
  EXPECT_EQ(grey_at(render(figure, dpi), on_line), 255);
}

TEST(Figure_Picture, Empty_Plot_Shows_Its_Message_In_The_Middle) {
  Figure figure;
  figure.message = "No diffraction spot for these parameters";
  const double dpi = 100.0;
  const QImage image = render(figure, dpi);
  const QRectF plot = figure_layout(figure, dpi).plot_area;
  const QRectF bounds = drawn_bounds(figure, dpi);
  // Without tick numbers or labels the drawn bounds shrink to the frame itself, give or take its
  // line width.
  EXPECT_TRUE(bounds.contains(plot));
  EXPECT_TRUE(plot.adjusted(-2, -2, 2, 2).contains(bounds));
  int dark_middle = 0;
  // Searches a band of 30 rows around the centre and keeps 5 pixels away from the sides, so the
  // frame adds nothing to the count.
  for (int y = static_cast<int>(plot.center().y()) - 15; y < plot.center().y() + 15; ++y) {
    for (int x = static_cast<int>(plot.left()) + 5; x < plot.right() - 5; ++x) {
      dark_middle += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
  }
  EXPECT_GT(dark_middle, 50);
  EXPECT_EQ(grey_at(image, plot.center() + QPointF(0.0, plot.height() / 4.0)), 255);
  // Frame, but no tick numbers below it.
  EXPECT_LT(grey_at(image, QPointF(plot.center().x(), plot.bottom())), 128);
  for (int y = static_cast<int>(plot.bottom()) + 3; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) {
      // An assertion rather than an expectation, so one stray mark does not report hundreds of
      // pixels.
      ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
  }
}

TEST(Figure_Picture, Elements_That_Are_Not_Finite_Are_Skipped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Figure clean = figure_with_range(-10.0, 10.0);
  clean.elements.push_back(Figure_Circle{1.0, 1.0, 25.0, 0.0});
  clean.elements.push_back(Figure_Text{1.0, 0.5, "$(1\\ 1\\ 0)$", 8.0, 0.0});
  // Holds all of the clean figure plus elements to be dropped, so equal pictures and bounds mean
  // that each extra left no trace.
  Figure dirty = clean;
  dirty.elements.push_back(Figure_Circle{nan, 1.0, 25.0, 0.0});
  dirty.elements.push_back(Figure_Circle{1.0, 1.0, nan, 0.0});
  dirty.elements.push_back(Figure_Circle{1.0, 1.0, -25.0, 0.0});
  dirty.elements.push_back(Figure_Text{inf, 0.5, "$(1\\ 1\\ 0)$", 8.0, 0.0});
  dirty.elements.push_back(Figure_Text{1.0, 0.5, "$(1\\ 1\\ 0)$", nan, 0.0});
  // This position is finite, but so far off that it must neither show nor stretch the drawn
  // bounds.
  dirty.elements.push_back(Figure_Text{1.0, -1e12, "$(1\\ 1\\ 0)$", 8.0, 0.0});
  EXPECT_EQ(render(dirty, 100.0), render(clean, 100.0));
  EXPECT_EQ(drawn_bounds(dirty, 100.0), drawn_bounds(clean, 100.0));
}

TEST(Figure_Picture, Only_The_Central_Spot_Shows_In_A_Widened_View) {
  Diffraction_Result result;
  result.hkl_order = 1;
  result.rec_const_ave = 0.001;
  result.indices = {{1, 1, 1}};
  result.diff_spot = {{0.0, 0.0, 1.0}};
  const Figure figure = build_pattern_figure(result, cubic_f_state());
  const QImage image = render(figure, 100.0);
  const Figure_Layout layout = figure_layout(figure, 100.0);
  // The single spot lies at the origin, so the plot has no extent of its own; the second probe is
  // inside the widened view but away from the spot.
  EXPECT_EQ(grey_at(image, layout.to_device(0.0, 0.0)), 0);
  EXPECT_EQ(grey_at(image, layout.to_device(0.5, 0.5)), 255);
}

TEST(Figure_Picture, Resolution_That_Is_Not_Positive_Paints_Nothing) {
  const Figure figure = figure_with_range(-1.0, 1.0);
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  {
    // The inner block ends the painter before the image is read.
    QPainter painter(&image);
    paint_figure(painter, figure, 0.0);
    paint_figure(painter, figure, std::numeric_limits<double>::quiet_NaN());
  }
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_TRUE(drawn_bounds(figure, -1.0).isEmpty());
}

}  // namespace
}  // namespace orlenta
