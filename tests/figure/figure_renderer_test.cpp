/*
 * Paints figures into memory images and checks the pixels against positions taken from the same
 * layout code. Figures are either assembled by hand or built from a computed diffraction pattern;
 * figure_layout then maps millimetres to device pixels, paint_figure draws, and drawn_bounds and
 * saved_area tell how far the ink reaches. The helpers turn a figure into an image and count or
 * locate dark pixels, so most tests compare a probe point or a distance with a value worked out
 * from the dpi. Later tests cover labels hanging outside the plot area, the tick numbers that must
 * avoid them, and fine overbars.
 */
#include "figure/figure_renderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "figure/axis_ticks.h"
#include "figure/math_text.h"
#include "figure/pattern_figure.h"
#include "figure/save_figure.h"
#include "pattern_fixtures.h"
#include "physics/compute_pattern.h"
#include "session/state_computation.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::cubic_f_001;
using test::cubic_f_state;

// The figure painted onto a white image of its own size.
QImage render(const Figure& figure, double dpi) {
  const int w = static_cast<int>(std::lround(figure.width_in * dpi));
  const int h = static_cast<int>(std::lround(figure.height_in * dpi));
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);  // shows anything paint_figure leaves unpainted
  QPainter painter(&image);
  paint_figure(painter, figure, dpi);
  return image;
}

// Rounds to the nearest pixel. The point must lie inside the image, since QImage::pixel gives no
// defined result elsewhere.
int grey_at(const QImage& image, QPointF point) {
  return qGray(image.pixel(point.toPoint()));
}

Figure figure_with_range(double lo, double hi) {
  Figure figure;
  figure.range = Axis_Range{lo, hi};
  return figure;
}

// The font of an 8-point label at 100 dots per inch.
QFont label_font_at_100_dpi() {
  QFont font(QStringLiteral("Times New Roman"));
  // 8 points at 100 dpi are 8 * 100 / 72 = 11.1 pixels, and Qt takes whole pixel sizes. Boxes
  // measured with this font match the painted labels only while the sizes agree.
  font.setPixelSize(11);
  return font;
}

// The saved area of the figure painted on white, its top-left corner at the image's origin.
QImage render_saved_area(const Figure& figure, double dpi) {
  // An empty area would give a null image with nothing to paint on, so callers check saved_area
  // first.
  const QRect area = saved_area(figure, dpi);
  QImage image(area.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Moves the area's corner to pixel (0, 0). Positions from figure_layout need the same shift
  // before they are looked up in this image.
  painter.translate(-area.topLeft());
  paint_figure(painter, figure, dpi);
  return image;
}

// Pixels darker than `level` in the part of `box` that lies inside the image.
int dark_pixels(const QImage& image, const QRect& box, int level = 160) {
  // Clipping keeps pixel() within the image, so callers may pass boxes that stick out. A box
  // wholly outside becomes empty and counts 0. QRect's right and bottom are the last pixels
  // inside, hence the inclusive loops.
  const QRect inside = box.intersected(image.rect());
  int dark = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      dark += qGray(image.pixel(x, y)) < level ? 1 : 0;
    }
  }
  return dark;
}

// An orthorhombic primitive crystal seen along [1 0 0] at 100 kV and 1 m, labels on.
Parameter_State orthorhombic_state(double a_nm, double b_and_c_nm, int order) {
  // With the beam along a, the spots are spaced by b and c alone, while a still enters the mean
  // reciprocal length. A small a_nm therefore pushes the labels far from their spots without
  // moving the spots.
  Parameter_State state = test::form_for(test::request()
                                             .system(system_code::orthorhombic)
                                             .cell({a_nm, b_and_c_nm, b_and_c_nm, 90, 90, 90})
                                             .zone(1, 0, 0)
                                             .order(order));
  state.midx = 1;
  state.gl = 1;
  state.extinct = 1;
  return state;
}

Figure orthorhombic_figure(double a_nm, double b_and_c_nm, int order) {
  Parameter_State state = orthorhombic_state(a_nm, b_and_c_nm, order);
  // The same state serves the computation and the figure, so spots and labels follow one set of
  // parameters.
  const Diffraction_Result result = compute_pattern(state).result;
  return build_pattern_figure(result, state);
}

TEST(Figure_Layout, Square_Plot_Area_Inside_The_Figure_At_Equal_Scale) {
  const Figure figure = figure_with_range(-10.0, 10.0);
  const Figure_Layout layout = figure_layout(figure, 100.0);
  const QRectF& plot = layout.plot_area;
  // Equal sides and one scale for both axes keep the angles and distance ratios of the pattern
  // true.
  EXPECT_EQ(plot.width(), plot.height());
  EXPECT_GE(plot.width(), 400.0);  // most of the 600-pixel figure
  EXPECT_TRUE(QRectF(0, 0, 600, 600).contains(plot));
  ASSERT_TRUE(layout.view.has_value());
  // Device y grows downwards, so the lowest millimetre corner is the bottom-left of the plot area.
  // Comparing QPointF with == is approximate in Qt, which absorbs rounding.
  EXPECT_EQ(layout.to_device(-10.0, -10.0), plot.bottomLeft());
  EXPECT_EQ(layout.to_device(10.0, 10.0), plot.topRight());
  EXPECT_EQ(layout.to_device(0.0, 0.0), plot.center());
  EXPECT_DOUBLE_EQ(layout.scale, plot.width() / 20.0);
}

TEST(Figure_Layout, Scales_With_The_Resolution) {
  const Figure figure = figure_with_range(-10.0, 10.0);
  const QRectF at_100 = figure_layout(figure, 100.0).plot_area;
  const QRectF at_400 = figure_layout(figure, 400.0).plot_area;
  // Two pixels at 400 dpi are half a pixel at 100 dpi, which leaves room for rounding to whole
  // pixels.
  EXPECT_NEAR(at_400.left(), 4.0 * at_100.left(), 2.0);
  EXPECT_NEAR(at_400.width(), 4.0 * at_100.width(), 2.0);
}

// A lone spot gives a range with equal ends, and dividing the plot width by zero would make the
// scale infinite; the view becomes one millimetre to either side instead.
TEST(Figure_Layout, Zero_Width_Range_Is_Widened_To_A_Square_Around_It) {
  const Figure_Layout layout = figure_layout(figure_with_range(0.0, 0.0), 100.0);
  ASSERT_TRUE(layout.view.has_value());
  EXPECT_EQ(*layout.view, (Axis_Range{-1.0, 1.0}));
  EXPECT_TRUE(std::isfinite(layout.scale));
}

TEST(Figure_Layout, Widened_View_Holds_The_Label_Of_A_Lone_Spot) {
  Figure figure = figure_with_range(0.0, 0.0);
  figure.elements.push_back(Figure_Circle{0.0, 0.0, 25.0, 0.0});
  figure.elements.push_back(Figure_Text{0.0, -1.25, "$(0\\ 0\\ 0)$", 8.0, 0.0});
  const Figure_Layout layout = figure_layout(figure, 100.0);
  ASSERT_TRUE(layout.view.has_value());
  // The label's top edge is at -1.25, outside the plain widened view of +-1. The expected view
  // reaches twice that depth, which leaves room for the text below its anchor.
  EXPECT_EQ(*layout.view, (Axis_Range{-2.5, 2.5}));
}

TEST(Figure_Layout, Range_That_Is_Not_Finite_Or_Missing_Has_No_View) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(figure_layout(figure_with_range(nan, 1.0), 100.0).view.has_value());
  EXPECT_FALSE(figure_layout(figure_with_range(-inf, 1.0), 100.0).view.has_value());
  // Finite ends are not enough: their distance overflows to infinity, and no scale can be formed
  // from it.
  EXPECT_FALSE(figure_layout(figure_with_range(-1e308, 1e308), 100.0).view.has_value());
  EXPECT_FALSE(figure_layout(Figure{}, 100.0).view.has_value());
}

class Pattern_Picture : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so a test starts from a fresh pattern and figure.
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
    // The image was filled with red, so a white corner shows that paint_figure lays its own
    // background over the whole figure.
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255)) << dpi;
    EXPECT_EQ(grey_at(image, layout.to_device(0.0, 0.0)), 0) << dpi;
    const Spot& extinct = result_.diff_spot_ext[40];
    // Extinct spots are drawn at grey level 0.75, and 0.75 * 255 is 191.
    EXPECT_NEAR(grey_at(image, layout.to_device(extinct.x, extinct.y)), 191, 2) << dpi;
  }
}

TEST_F(Pattern_Picture, Spot_Of_Weight_One_Is_Five_Points_Across) {
  const double dpi = 400.0;
  const QImage image = render(figure_, dpi);
  const QPoint centre = figure_layout(figure_, dpi).to_device(0.0, 0.0).toPoint();
  int dark = 0;
  // Counts across the spot's middle row. At 400 dpi its radius is about 14 pixels, so 40 pixels to
  // each side take in both edges.
  for (int x = centre.x() - 40; x <= centre.x() + 40; ++x) {
    dark += qGray(image.pixel(x, centre.y())) < 128 ? 1 : 0;
  }
  // 5 points are 27.8 pixels at this resolution. Half-covered edge pixels fall on either side of
  // the 128 threshold, hence the 1.5 pixels of slack.
  EXPECT_NEAR(dark, 5.0 * dpi / 72.0, 1.5);
}

TEST_F(Pattern_Picture, Hanging_Labels_Stay_Inside_The_Figure) {
  for (const double dpi : {100.0, 400.0}) {
    const QRectF bounds = drawn_bounds(figure_, dpi);
    const QRectF plot = figure_layout(figure_, dpi).plot_area;
    // A tenth of an inch, 10 pixels at 100 dpi, is more than the frame line could account for, so
    // the bounds must include text outside the plot area.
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
  const QFont font = [] {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(11);
    return f;
  }();
  // The lowest spots lie on the lower end of the view, and a label's anchor is its top edge, one
  // offset further down.
  const QPointF anchor = layout.to_device(0.0, layout.view->lo - offset);
  const QRectF box = layout_math_text("$(0\\ \\overline{5}\\ 0)$", font).bounds.translated(anchor);
  // Makes sure that part of the label really lies below the frame; otherwise the loop below would
  // have nothing to count. The two pixels keep the frame line out of that count.
  ASSERT_GT(box.bottom(), layout.plot_area.bottom() + 2.0);
  int dark = 0;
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
  // toAlignedRect rounds outwards to whole pixels, so an outermost row or column may hold barely
  // any ink.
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
  // Either of the two outermost lines may carry the ink, because of the outward rounding. Two
  // pixels beyond the box there must be none, so the bounds can be neither too wide nor too narrow
  // by much.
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
  // Starts six pixels below the frame so that the frame and its tick marks do not count as a band
  // of their own. Each entry tells whether one row has ink.
  for (int y = static_cast<int>(plot.bottom()) + 6; y <= box.bottom(); ++y) {
    bool any = false;
    for (int x = box.left(); x <= box.right() && !any; ++x) {
      any = qGray(image.pixel(x, y)) < 230;
    }
    inked.push_back(any);
  }
  const auto first_ink = std::find(inked.begin(), inked.end(), true);
  // Looks for ink, then a blank row, then ink again. If there is no ink at all, this search runs
  // over an empty range and returns the end, and the assertion below reports it.
  const auto gap = std::find(first_ink, inked.end(), false);
  ASSERT_NE(first_ink, inked.end());
  EXPECT_NE(std::find(gap, inked.end(), true), inked.end()) << "labels and numbers run together";
}

TEST_F(Pattern_Picture, Same_Picture_At_Every_Resolution) {
  const QRectF at_100 = drawn_bounds(figure_, 100.0);
  const QRectF at_400 = drawn_bounds(figure_, 400.0);
  // Six pixels at 400 dpi are 1.5 pixels at 100 dpi: text sizes and positions are rounded
  // separately at each resolution, so exact multiples cannot be expected.
  EXPECT_NEAR(at_400.left(), 4.0 * at_100.left(), 6.0);
  EXPECT_NEAR(at_400.top(), 4.0 * at_100.top(), 6.0);
  EXPECT_NEAR(at_400.right(), 4.0 * at_100.right(), 6.0);
  EXPECT_NEAR(at_400.bottom(), 4.0 * at_100.bottom(), 6.0);
}

TEST(Figure_Picture, Circles_Are_Cut_At_The_Border_Of_The_Plot_Area) {
  Figure figure = figure_with_range(-10.0, 10.0);
  figure.elements.push_back(Figure_Circle{10.0, 0.0, 2500.0, 0.0});  // 50 points across
  const QImage image = render(figure, 100.0);
  const Figure_Layout layout = figure_layout(figure, 100.0);
  // The circle is centred on the right edge and its radius is 25 points, about 35 pixels. Both
  // probes, 10 pixels to each side, lie within that radius, so the white one can only come from
  // clipping.
  const QPointF edge = layout.to_device(10.0, 0.0);
  EXPECT_EQ(grey_at(image, edge - QPointF(10.0, 0.0)), 0);
  EXPECT_EQ(grey_at(image, edge + QPointF(10.0, 0.0)), 255);
}

TEST(Figure_Picture, All_Circles_Lie_Beneath_All_Texts_Later_Over_Earlier) {
  Figure figure = figure_with_range(-10.0, 10.0);
  // A label with a broad bar, then a grey circle over the same place, added later.
  figure.elements.push_back(Figure_Text{0.0, 5.0, "$\\overline{000}$", 72.0, 0.0});
  // The size is an area in square points: the root of 40000 is a diameter of 200 points, 278
  // pixels here, enough to cover the bar and the place 30 pixels above it.
  figure.elements.push_back(Figure_Circle{0.0, 5.0, 40000.0, 0.75});
  // Two circles at one place: the later one shows.
  figure.elements.push_back(Figure_Circle{-5.0, -5.0, 400.0, 0.0});
  figure.elements.push_back(Figure_Circle{-5.0, -5.0, 400.0, 0.75});
  const double dpi = 100.0;
  const QImage image = render(figure, dpi);
  const Figure_Layout layout = figure_layout(figure, dpi);

  QFont font(QStringLiteral("Times New Roman"));
  // 72 points at 100 dpi are exactly 100 pixels, so this layout gives the place of the painted
  // bar.
  font.setPixelSize(100);
  const Math_Text_Layout text = layout_math_text("$\\overline{000}$", font);
  ASSERT_EQ(text.bars.size(), 1u);
  const QPointF bar = text.bars[0].translated(layout.to_device(0.0, 5.0)).center();
  // Black shows that the text lies on top, although the grey circle was added after it.
  EXPECT_EQ(grey_at(image, bar), 0);
  EXPECT_NEAR(grey_at(image, bar + QPointF(0.0, -30.0)), 191, 2);  // the circle above the bar
  EXPECT_NEAR(grey_at(image, layout.to_device(-5.0, -5.0)), 191, 2);
}

TEST(Figure_Picture, Light_Grid_Lines_Under_The_Circles_Only_When_Switched_On) {
  Figure figure = figure_with_range(-10.0, 10.0);
  figure.elements.push_back(Figure_Circle{0.0, 0.0, 25.0, 0.0});
  const Axis_Ticks ticks = nice_ticks(-10.0, 10.0);
  // The probes below rely on lines at multiples of 5; another step would put them elsewhere.
  ASSERT_EQ(ticks.step, 5.0);
  const double dpi = 400.0;
  const Figure_Layout layout = figure_layout(figure, dpi);
  // On the vertical line at 5 and halfway between the horizontal lines at 0 and 5, so a single
  // grid line is measured.
  const QPointF on_line = layout.to_device(5.0, 2.5);

  figure.grid = true;
  const QImage with_grid = render(figure, dpi);
  const int line = grey_at(with_grid, on_line);
  EXPECT_GT(line, 150);
  EXPECT_LT(line, 250);
  // Two grid lines cross at the origin, so pure black there means that the spot was painted after
  // them.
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
  // The bounds must hold the plot area and exceed it by at most two pixels, which leaves room for
  // the frame line but not for tick numbers.
  EXPECT_TRUE(bounds.contains(plot));
  EXPECT_TRUE(plot.adjusted(-2, -2, 2, 2).contains(bounds));
  int dark_middle = 0;
  for (int y = static_cast<int>(plot.center().y()) - 15; y < plot.center().y() + 15; ++y) {
    // Five pixels are left out at each side so that the frame is not counted as part of the
    // message.
    for (int x = static_cast<int>(plot.left()) + 5; x < plot.right() - 5; ++x) {
      dark_middle += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
  }
  EXPECT_GT(dark_middle, 50);
  // A quarter of the height below the centre must be blank, which confines the message to a band
  // around the middle.
  EXPECT_EQ(grey_at(image, plot.center() + QPointF(0.0, plot.height() / 4.0)), 255);
  // Frame, but no tick numbers below it.
  EXPECT_LT(grey_at(image, QPointF(plot.center().x(), plot.bottom())), 128);
  for (int y = static_cast<int>(plot.bottom()) + 3; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) {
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
  Figure dirty = clean;
  // Each added element has one bad value: a position, an area or a font size that is not finite,
  // or a negative area, which has no real diameter. The valid elements before them must still be
  // painted, and the bounds must not move.
  dirty.elements.push_back(Figure_Circle{nan, 1.0, 25.0, 0.0});
  dirty.elements.push_back(Figure_Circle{1.0, 1.0, nan, 0.0});
  dirty.elements.push_back(Figure_Circle{1.0, 1.0, -25.0, 0.0});
  dirty.elements.push_back(Figure_Text{inf, 0.5, "$(1\\ 1\\ 0)$", 8.0, 0.0});
  dirty.elements.push_back(Figure_Text{1.0, 0.5, "$(1\\ 1\\ 0)$", nan, 0.0});
  EXPECT_EQ(render(dirty, 100.0), render(clean, 100.0));
  EXPECT_EQ(drawn_bounds(dirty, 100.0), drawn_bounds(clean, 100.0));
}

TEST(Figure_Picture, Only_The_Central_Spot_Shows_In_A_Widened_View) {
  Diffraction_Result result;
  result.hkl_order = 1;
  result.rec_const_ave = 0.001;
  // indices and diff_spot run in parallel, so the single spot needs one entry in each. Lying at
  // the origin, it spans no range, and the view has to be widened.
  result.indices = {{1, 1, 1}};
  result.diff_spot = {{0.0, 0.0, 1.0}};
  const Figure figure = build_pattern_figure(result, cubic_f_state());
  const QImage image = render(figure, 100.0);
  const Figure_Layout layout = figure_layout(figure, 100.0);
  EXPECT_EQ(grey_at(image, layout.to_device(0.0, 0.0)), 0);
  // Half a millimetre off the centre the picture must be blank: the widened view may not bring in
  // ticks or further spots.
  EXPECT_EQ(grey_at(image, layout.to_device(0.5, 0.5)), 255);
}

TEST(Figure_Picture, Resolution_That_Is_Not_Positive_Paints_Nothing) {
  const Figure figure = figure_with_range(-1.0, 1.0);
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  {
    // The inner block ends the painter before the pixels are read. Red must remain, so not even
    // the white background is painted.
    QPainter painter(&image);
    paint_figure(painter, figure, 0.0);
    paint_figure(painter, figure, std::numeric_limits<double>::quiet_NaN());
  }
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_TRUE(drawn_bounds(figure, -1.0).isEmpty());
}

TEST(Hanging_Labels, Labels_Far_Below_A_Real_Pattern_Are_Kept_In_The_Saved_Picture) {
  // A thin cell along the beam makes the mean reciprocal length, and with it the label offset
  // (4.98 mm), far larger than the view (+-0.37 mm).
  const Figure figure = orthorhombic_figure(0.05, 10.0, 1);
  const double dpi = 100.0;
  const Figure_Layout layout = figure_layout(figure, dpi);
  ASSERT_TRUE(layout.view.has_value());
  const QRect area = saved_area(figure, dpi);
  ASSERT_FALSE(area.isEmpty());
  const QImage image = render_saved_area(figure, dpi);
  const QFont font = label_font_at_100_dpi();
  int labels = 0;
  for (const Figure_Element& element : figure.elements) {
    const auto* text = std::get_if<Figure_Text>(&element);
    if (text == nullptr) {
      continue;
    }
    ++labels;
    // Confirms that the labels really are far away: the offset of 4.98 mm from a spot at most 0.37
    // mm above the centre leaves more than 4 mm below the view.
    ASSERT_LT(text->y, layout.view->lo - 4.0);
    // Measures the label as the painter should place it, with one pixel added for soft edges. The
    // box is in figure coordinates and is shifted by the area's corner before ink is counted.
    const QRectF box = layout_math_text(text->source, font)
                           .bounds.translated(layout.to_device(text->x, text->y))
                           .adjusted(-1.0, -1.0, 1.0, 1.0);
    EXPECT_TRUE(QRectF(area).contains(box)) << text->source;
    EXPECT_GT(dark_pixels(image, box.translated(-QPointF(area.topLeft())).toAlignedRect()), 10)
        << text->source;
  }
  // Order 1 gives a 3 by 3 grid of spots, each with a label. The count also shows that the loop
  // found texts to check.
  EXPECT_EQ(labels, 9);
  // The picture grows to about 15000 pixels at 400 dpi: large, but written.
  EXPECT_FALSE(saved_area(figure, 400.0).isEmpty());
}

class Far_Label : public ::testing::TestWithParam<double> {};

// At 23.5 pixels per millimetre the nearest case is 47000 pixels down and the farthest 2.35e13,
// beyond the range of a 32-bit int. Such a label must leave the painted figure unchanged, still
// extend the bounds, and make saved_area empty, which stands for a picture too large to write.
TEST_P(Far_Label, Counts_In_The_Bounds_But_Only_What_Fits_Is_Painted) {
  const double below_mm = GetParam();
  Figure clean = figure_with_range(-10.0, 10.0);
  clean.elements.push_back(Figure_Circle{1.0, 1.0, 25.0, 0.0});
  clean.elements.push_back(Figure_Text{1.0, 0.5, "$(1\\ 1\\ 0)$", 8.0, 0.0});
  Figure far = clean;
  far.elements.push_back(Figure_Text{1.0, -below_mm, "$(\\overline{1}\\ 1\\ 0)$", 8.0, 0.0});
  const double dpi = 100.0;
  EXPECT_EQ(render(far, dpi), render(clean, dpi));
  const double anchor_y = figure_layout(far, dpi).to_device(1.0, -below_mm).y();
  EXPECT_GT(drawn_bounds(far, dpi).bottom(), anchor_y);
  // Far beyond the largest raster image.
  EXPECT_TRUE(saved_area(far, dpi).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Distances, Far_Label, ::testing::Values(2e3, 2e6, 1e12),
                         [](const ::testing::TestParamInfo<double>& row) {
                           // Test names may hold only letters, digits and underscores, so the
                           // decimal point that to_string gives for a double has to go: 2e3
                           // becomes mm_2000. The largest distance needs the 64-bit type.
                           return "mm_" + std::to_string(static_cast<long long>(row.param));
                         });

// The first row at or below `from` with ink in columns [x0, x1], or -1.
int first_ink_row(const QImage& image, int x0, int x1, int from, int level = 160) {
  for (int y = from; y < image.height(); ++y) {
    // A QRect made from two corner points includes both, so this one is a single row. dark_pixels
    // clips it, so x0 and x1 may lie outside the image.
    if (dark_pixels(image, QRect(QPoint(x0, y), QPoint(x1, y)), level) > 0) {
      return y;
    }
  }
  return -1;
}

// The first column at or left of `from` with ink in rows [y0, y1], or -1.
int first_ink_column_leftwards(const QImage& image, int y0, int y1, int from, int level = 160) {
  for (int x = from; x >= 0; --x) {
    if (dark_pixels(image, QRect(QPoint(x, y0), QPoint(x, y1)), level) > 0) {
      return x;
    }
  }
  return -1;
}

// Tick numbers sit tick length + pad (7 points, 9.7 pixels at 100 dpi) beside the frame.
constexpr double number_gap_at_100_dpi = 7.0 * 100.0 / 72.0;

// Whether the first ink met going out from the frame, `distance` pixels from it, is that of a
// number beside the axis; the side bearing of a digit such as 1 adds a few pixels.
::testing::AssertionResult beside_the_axis(double distance) {
  // Accepts 8.7 to 14.7 pixels. A row search without ink gives -1 and so a negative distance,
  // which fails here too.
  if (distance >= number_gap_at_100_dpi - 1.0 && distance <= number_gap_at_100_dpi + 5.0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "first ink " << distance << " pixels from the frame";
}

TEST(Tick_Numbers, Stay_At_The_Axis_When_The_Labels_Hang_Far_Below) {
  const Figure figure = orthorhombic_figure(0.1, 5.0, 2);
  const double dpi = 100.0;
  const QImage image = render(figure, dpi);
  const Figure_Layout layout = figure_layout(figure, dpi);
  const QRectF& plot = layout.plot_area;
  const Axis_Ticks ticks = nice_ticks(layout.view->lo, layout.view->hi);
  // Without ticks the loop would check nothing and pass.
  ASSERT_GE(ticks.values.size(), 4u);
  for (const double value : ticks.values) {
    const int x = static_cast<int>(layout.to_device(value, 0.0).x());
    // Seventeen columns around the tick catch the digits of its number. Starting six pixels out
    // skips the frame and the tick mark, which would otherwise be the first ink.
    const int row = first_ink_row(image, x - 8, x + 8, static_cast<int>(plot.bottom()) + 6);
    EXPECT_TRUE(beside_the_axis(row - plot.bottom())) << value;
    const int y = static_cast<int>(layout.to_device(0.0, value).y());
    const int column =
        first_ink_column_leftwards(image, y - 3, y + 3, static_cast<int>(plot.left()) - 6);
    EXPECT_TRUE(beside_the_axis(plot.left() - column)) << value;
  }
}

// Labels placed by hand beside the axes of a +-10 mm view at 100 dpi (23.5 pixels per mm).
struct Crowding_Case {
  const char* name;
  double x;        // mm, of every label
  double first_y;  // mm, of the top edge of the first label
  double step_y;   // mm, from one label to the next one below it
  int count;
  bool moves_away;  // the numbers step past the labels rather than stay beside the axis
};

// Builds one figure per case from a stack of equal labels and tells where the lowest one ends. Two
// aliases of this class give the bottom and the left axis separate tests with their own case
// lists.
class Crowded_Numbers : public ::testing::TestWithParam<Crowding_Case> {
 protected:
  Figure figure() const {
    const Crowding_Case& c = GetParam();
    Figure figure = figure_with_range(-10.0, 10.0);
    figure.elements.push_back(Figure_Circle{0.0, 0.0, 25.0, 0.0});
    for (int i = 0; i < c.count; ++i) {
      figure.elements.push_back(
          Figure_Text{c.x, c.first_y - i * c.step_y, "$(1\\ \\overline{1}\\ 0)$", 8.0, 0.0});
    }
    return figure;
  }
  // The box of the last label, device units at 100 dpi.
  QRectF last_label(const Figure_Layout& layout) const {
    const Crowding_Case& c = GetParam();
    // The last label hangs (count - 1) steps below the first: with -10.3, 0.6 and 2 its top edge
    // is at -10.9, about 21 pixels below the frame.
    return layout_math_text("$(1\\ \\overline{1}\\ 0)$", label_font_at_100_dpi())
        .bounds.translated(layout.to_device(c.x, c.first_y - (c.count - 1) * c.step_y));
  }
};

using Crowded_Bottom_Numbers = Crowded_Numbers;
using Crowded_Left_Numbers = Crowded_Numbers;

TEST_P(Crowded_Bottom_Numbers, Step_Down_Past_Labels_They_Meet_Within_The_Margin) {
  // this-> is needed because the new variable already hides the member function of the same name
  // in its own initializer.
  const Figure figure = this->figure();
  const double dpi = 100.0;
  const QImage image = render(figure, dpi);
  const Figure_Layout layout = figure_layout(figure, dpi);
  const QRectF& plot = layout.plot_area;
  // The numbers of one row move together; -5 lies clear of the labels.
  const int x = static_cast<int>(layout.to_device(-5.0, 0.0).x());
  const int row = first_ink_row(image, x - 10, x + 10, static_cast<int>(plot.bottom()) + 6);
  // A search without ink returns -1, which would otherwise be compared as if it were a row.
  ASSERT_GT(row, 0);
  if (GetParam().moves_away) {
    EXPECT_GT(row, last_label(layout).bottom());
    // Numbers that step past the labels must still begin at least 10 pixels above the lower edge
    // of the 600-pixel figure.
    EXPECT_LT(row, 6.0 * dpi - 10.0);
  } else {
    EXPECT_TRUE(beside_the_axis(row - plot.bottom()));
  }
}

// The view has numbers at 0 and -5, and 1 mm is 23.5 pixels. Two labels at x = 0 cover the number
// there. Nine reach 120 pixels below the frame plus their own height, more than the margin holds.
// At x = -2.5 they hang 59 pixels from either number, and at -11.2 they start 28 pixels down,
// below the row of numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Crowded_Bottom_Numbers,
    ::testing::Values(
        Crowding_Case{"Short_Stack_On_A_Number_Is_Stepped_Past", 0.0, -10.3, 0.6, 2, true},
        Crowding_Case{"Stack_Beyond_The_Margin_Leaves_Them_At_The_Axis", 0.0, -10.3, 0.6, 9, false},
        Crowding_Case{"Labels_Between_Two_Numbers_Leave_Them_At_The_Axis", -2.5, -10.3, 0.6, 2,
                      false},
        Crowding_Case{"Labels_Below_The_Numbers_Leave_Them_At_The_Axis", 0.0, -11.2, 0.6, 2,
                      false}),
    test::Row_Name());

TEST_P(Crowded_Left_Numbers, Step_Left_Past_Labels_They_Meet_Within_The_Margin) {
  const Figure figure = this->figure();
  const double dpi = 100.0;
  const QImage image = render(figure, dpi);
  const Figure_Layout layout = figure_layout(figure, dpi);
  const QRectF& plot = layout.plot_area;
  // The numbers of one column move together; -5 lies clear of the labels.
  const int y = static_cast<int>(layout.to_device(0.0, -5.0).y());
  const int column =
      first_ink_column_leftwards(image, y - 3, y + 3, static_cast<int>(plot.left()) - 6);
  ASSERT_GT(column, 0);
  if (GetParam().moves_away) {
    // Going left, being past the label means a smaller column than its left edge.
    EXPECT_LT(column, last_label(layout).left());
  } else {
    EXPECT_TRUE(beside_the_axis(plot.left() - column));
  }
}

// x = -10 is the left edge, so half of the label reaches into the column of numbers. From 0.2 it
// hangs across the number at 0; from 2.8 it starts 66 pixels above 0 and 52 below 5 and touches
// neither.
INSTANTIATE_TEST_SUITE_P(Cases, Crowded_Left_Numbers,
                         ::testing::Values(Crowding_Case{"Label_Over_A_Number_Is_Stepped_Past",
                                                         -10.0, 0.2, 0.0, 1, true},
                                           Crowding_Case{
                                               "Label_Between_Two_Numbers_Leaves_Them_At_The_Axis",
                                               -10.0, 2.8, 0.0, 1, false}),
                         test::Row_Name());

// The darkest pixel of each row across the inner columns of a bar, from above the label's
// top edge down to its baseline.
std::vector<int> row_profile(const QImage& image, const QRectF& bar, double top, double bottom) {
  std::vector<int> profile;
  // The rows are not clipped to the image, so the label must lie well inside it. Two extra rows on
  // top catch a bar that was moved up by rounding.
  for (int y = static_cast<int>(std::floor(top)) - 2; y <= static_cast<int>(bottom); ++y) {
    int darkest = 255;
    // Skips the end columns, which the bar may cover just in part.
    for (int x = static_cast<int>(std::ceil(bar.left())) + 1;
         x < static_cast<int>(std::floor(bar.right())); ++x) {
      darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    profile.push_back(darkest);
  }
  return profile;
}

struct Bar_Case {
  const char* name;
  double grey;
  // Thresholds suit the ink: black is 0 and passes 128 easily, while grey 0.7 is painted at about
  // 178 and needs 200. The gap limit rises with it to 230, as it must stay lighter than the bar.
  int bar_darker_than;  // the bar's row
  int gap_lighter_than;
};

class Overbar_On_Screen : public ::testing::TestWithParam<Bar_Case> {};

TEST_P(Overbar_On_Screen, Dark_Row_Above_The_Digit_With_A_Light_Row_Between) {
  const Bar_Case& c = GetParam();
  const double dpi = 100.0;
  const char* source = "$(\\overline{4}\\ \\overline{1}\\ 0)$";
  const Math_Text_Layout text = layout_math_text(source, label_font_at_100_dpi());
  // The 0 has no bar, so two of the three indices are checked.
  ASSERT_EQ(text.bars.size(), 2u);
  // Labels at a quarter-pixel steps, so that every fraction of a pixel occurs.
  for (int quarter = 0; quarter < 4; ++quarter) {
    // One pixel is 1 / 23.5 mm, so each round moves the label up by a quarter of a pixel.
    const double y_mm = 3.0 + quarter * 0.25 / 23.5;
    Figure figure = figure_with_range(-10.0, 10.0);
    figure.elements.push_back(Figure_Text{0.0, y_mm, source, 8.0, c.grey});
    const QImage image = render(figure, dpi);
    const QPointF anchor = figure_layout(figure, dpi).to_device(0.0, y_mm);
    for (const QRectF& bar : text.bars) {
      const QRectF placed = bar.translated(anchor);
      const std::vector<int> profile =
          row_profile(image, placed, anchor.y(), anchor.y() + text.pieces.front().origin.y());
      // Each search starts where the one before stopped, so the rows must come in the order dark,
      // light, dark: bar, gap, digit. A bar merged with its digit has no light row, and a faint
      // one has no dark row.
      const auto bar_row = std::find_if(profile.begin(), profile.end(),
                                        [&](int v) { return v < c.bar_darker_than; });
      ASSERT_NE(bar_row, profile.end()) << quarter;
      const auto gap_row =
          std::find_if(bar_row, profile.end(), [&](int v) { return v > c.gap_lighter_than; });
      ASSERT_NE(gap_row, profile.end()) << quarter;
      EXPECT_NE(std::find_if(gap_row, profile.end(), [&](int v) { return v < c.bar_darker_than; }),
                profile.end())
          << quarter << ": no digit below the bar";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Labels, Overbar_On_Screen,
                         ::testing::Values(Bar_Case{"Black", 0.0, 128, 200},
                                           Bar_Case{"Grey", 0.7, 200, 230}),
                         test::Row_Name());

// An unfilled circle is a ring: grey along its edge, the background inside.
TEST(Figure_Ring, IsPaintedAsARingInsideItsDiameter) {
  Figure figure = figure_with_range(-10.0, 10.0);
  // Ring centre and probes lie on the grid line through y = 0, which would tint the places
  // expected to be white.
  figure.grid = false;
  figure.elements.push_back(Figure_Circle{0.0, 0.0, 40000.0, 0.5, false});  // 200 points across
  constexpr double dpi = 100.0;
  const QImage image = render(figure, dpi);
  const QPointF centre = figure_layout(figure, dpi).to_device(0.0, 0.0);
  // The root of 40000 is 200 points across, so the radius is 100 points or 138.9 pixels, well
  // within the plot area and not clipped.
  const double radius = 100.0 * dpi / 72.0;
  EXPECT_EQ(grey_at(image, centre), 255);
  EXPECT_EQ(grey_at(image, centre + QPointF(radius / 2.0, 0.0)), 255);
  // Half a pixel inside the radius, where the stroke must lie if it stays within the diameter.
  // Grey 0.5 is 128; the wide tolerance allows for a thin, partly covered line.
  EXPECT_NEAR(grey_at(image, centre + QPointF(radius - 0.5, 0.0)), 128, 40);
  EXPECT_EQ(grey_at(image, centre + QPointF(radius + 2.0, 0.0)), 255);
}

}  // namespace
}  // namespace orlenta
