/*
 * Checks the builder that turns a computed diffraction result and the parameter state into a
 * figure: circles and labels in a fixed order, a view range shared by both axes, notes, line paths
 * and, when nothing can be plotted, a message. Many results come from a fixture of known order and
 * spacing, so counts and ranges can be worked out by hand; others are built field by field. Index
 * and spot vectors run in parallel and are changed together. Display switches come from the state
 * unless a set is passed explicitly, and the label strings are also tested apart from the figure.
 */
#include "figure/pattern_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "approx.h"
#include "pattern_fixtures.h"
#include "physics/compute_pattern.h"
#include "physics/kikuchi_lines.h"
#include "session/state_computation.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::cubic_f_001;
using test::cubic_f_spacing_mm;
using test::cubic_f_state;

struct Element_Count {
  int black_circles = 0;
  int grey_circles = 0;
  int black_labels = 0;
  int grey_labels = 0;
};

Element_Count count(const Figure& figure) {
  Element_Count c;
  for (const Figure_Element& element : figure.elements) {
    if (const auto* circle = std::get_if<Figure_Circle>(&element)) {
      ++(circle->grey == 0.0 ? c.black_circles : c.grey_circles);
    } else {
      // An element that is not a circle must be text: std::get throws on any other alternative, so
      // a new element kind fails loudly here rather than being miscounted.
      ++(std::get<Figure_Text>(element).grey == 0.0 ? c.black_labels : c.grey_labels);
    }
  }
  return c;
}

struct Switch_Case {
  const char* name;
  Whole bravais;
  Whole midx;
  Whole extinct;
  bool extinct_set_empty;
  Element_Count expected;
  double half_range_spacings;  // hi = -lo in units of the spot spacing
};

class Pattern_Figure_Switches : public ::testing::TestWithParam<Switch_Case> {};

// The order 5 grid has 11 * 11 = 121 spots, 25 allowed and 96 extinct. Extinct spots reach index 5
// and allowed ones only 4, so the view extends 5 spacings to each side even with extinct drawing
// switched off, and shrinks to 4 when the extinct set itself is empty.
TEST_P(Pattern_Figure_Switches, Elements_And_Range) {
  const Switch_Case& c = GetParam();
  Diffraction_Result result = cubic_f_001(5);
  if (c.extinct_set_empty) {
    result.indices_ext.clear();
    result.diff_spot_ext.clear();
  }
  Parameter_State state = cubic_f_state();
  state.bravais = c.bravais;
  state.midx = c.midx;
  state.extinct = c.extinct;

  const Figure figure = build_pattern_figure(result, state);
  const Element_Count got = count(figure);
  EXPECT_EQ(got.black_circles, c.expected.black_circles);
  EXPECT_EQ(got.grey_circles, c.expected.grey_circles);
  EXPECT_EQ(got.black_labels, c.expected.black_labels);
  EXPECT_EQ(got.grey_labels, c.expected.grey_labels);
  ASSERT_TRUE(figure.range.has_value());
  EXPECT_TRUE(test::near(figure.range->hi, c.half_range_spacings * cubic_f_spacing_mm, 1e-12));
  EXPECT_TRUE(test::near(figure.range->lo, -c.half_range_spacings * cubic_f_spacing_mm, 1e-12));
  EXPECT_TRUE(figure.message.empty());
}

// The fixture has 25 allowed spots (h, k even, |h|, |k| <= 4) and 96 extinct ones reaching
// |h| = 5 or |k| = 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern_Figure_Switches,
    ::testing::Values(
        Switch_Case{"Everything_On", 6, 1, 1, false, {25, 96, 25, 96}, 5.0},
        Switch_Case{"Labels_Off_Draws_No_Label", 6, 0, 1, false, {25, 96, 0, 0}, 5.0},
        Switch_Case{"Extinct_Off_Keeps_The_Range", 6, 1, 0, false, {25, 0, 25, 0}, 5.0},
        Switch_Case{"Extinct_And_Labels_Off", 6, 0, 0, false, {25, 0, 0, 0}, 5.0},
        Switch_Case{"Primitive_Code_Draws_Nothing_Grey", 1, 1, 1, false, {25, 0, 25, 0}, 5.0},
        Switch_Case{"Empty_Extinct_Set_Ranges_Over_Allowed", 6, 1, 1, true, {25, 0, 25, 0}, 4.0}),
    test::Row_Name());

// The comparison covers sequence as well as content: allowed circles, allowed labels, extinct
// circles, extinct labels.
TEST(Pattern_Figure, Elements_Follow_The_Order_Of_The_Algorithm) {
  Diffraction_Result result;
  // Stored indices are shifted up by the order, so with order 1 the triple {2, 1, 1} reads as (1 0
  // 0) and {1, 0, 1} as (0 -1 0).
  result.hkl_order = 1;
  result.rec_const_ave = 0.01;
  result.indices = {{1, 1, 1}, {2, 1, 1}};
  // The third value of a spot scales the base circle size of 25, so 0.64 gives 16 and, for the
  // extinct spot below, 1.44 gives 36.
  result.diff_spot = {{0.0, 0.0, 1.0}, {4.0, 0.0, 0.64}};
  result.indices_ext = {{1, 0, 1}};
  result.diff_spot_ext = {{0.0, -3.0, 1.44}};
  Parameter_State state = cubic_f_state();
  state.cameraC = Number::floating(0.5);

  const Figure figure = build_pattern_figure(result, state);
  const double offset = 0.2 * 0.01 * 0.5 * 1000.0;  // 1 mm
  const std::vector<Figure_Element> expected = {
      Figure_Circle{0.0, 0.0, 25.0, 0.0},
      Figure_Circle{4.0, 0.0, 25.0 * 0.64, 0.0},
      Figure_Text{0.0, 0.0 - offset, "$(0\\ 0\\ 0)$", 8.0, 0.0},
      Figure_Text{4.0, 0.0 - offset, "$(1\\ 0\\ 0)$", 8.0, 0.0},
      Figure_Circle{0.0, -3.0, 25.0 * 1.44, 0.75},
      Figure_Text{0.0, -3.0 - offset, "$(0\\ \\overline{1}\\ 0)$", 8.0, 0.7},
  };
  EXPECT_EQ(figure.elements, expected);
  ASSERT_TRUE(figure.range.has_value());
  // One range serves both axes: its low end is the extinct spot's y of -3 and its high end the
  // second allowed spot's x of 4.
  EXPECT_EQ(*figure.range, (Axis_Range{-3.0, 4.0}));
}

// The inputs give 0.2 * 0.0125 * 0.8 * 1000 = 2 mm, the factor 1000 turning metres of camera
// constant into millimetres.
TEST(Pattern_Figure, Label_Offset_Is_A_Fifth_Of_The_Mean_Reciprocal_Length_On_Screen) {
  Diffraction_Result result;
  result.rec_const_ave = 0.0125;
  Parameter_State state;
  state.cameraC = Number::floating(0.8);
  EXPECT_TRUE(test::near(label_offset(result, state), 2.0, 1e-12));
}

TEST(Pattern_Figure, Central_Spot_Is_Drawn_At_The_Origin_Five_Points_Across) {
  const Figure figure = build_pattern_figure(cubic_f_001(5), cubic_f_state());
  const auto central = std::find(figure.elements.begin(), figure.elements.end(),
                                 Figure_Element{Figure_Circle{0.0, 0.0, 25.0, 0.0}});
  EXPECT_NE(central, figure.elements.end());
  const double offset = 0.2 * cubic_f_spacing_mm;
  const auto label =
      std::find(figure.elements.begin(), figure.elements.end(),
                Figure_Element{Figure_Text{0.0, -offset, "$(0\\ 0\\ 0)$", 8.0, 0.0}});
  EXPECT_NE(label, figure.elements.end());
}

TEST(Pattern_Figure, Symmetric_Pattern_Gives_A_View_Centred_On_The_Origin) {
  const Figure figure = build_pattern_figure(cubic_f_001(3, 2.5), cubic_f_state());
  ASSERT_TRUE(figure.range.has_value());
  EXPECT_EQ(figure.range->lo, -figure.range->hi);
  EXPECT_EQ(figure.range->hi, 7.5);
}

// A lone central spot, stored as {5, 5, 5} at order 5, still yields a range, with both ends at 0.
// Code that divides by the width of the range must therefore cope with zero; a missing range means
// something else, namely that there is no allowed spot to plot.
TEST(Pattern_Figure, Only_The_Central_Spot_Gives_A_Range_Of_Zero_Width) {
  Diffraction_Result result;
  result.hkl_order = 5;
  result.rec_const_ave = 0.01;
  result.indices = {{5, 5, 5}};
  result.diff_spot = {{0.0, 0.0, 1.0}};
  const Figure figure = build_pattern_figure(result, cubic_f_state());
  ASSERT_TRUE(figure.range.has_value());
  EXPECT_EQ(*figure.range, (Axis_Range{0.0, 0.0}));
}

TEST(Pattern_Figure, Highest_Order_Labels_Bar_Both_Digits_Of_Ten) {
  const Diffraction_Result result = cubic_f_001(10, 1.0);
  // Allowed circles come first, one per spot, so the element at index diff_spot.size() is the
  // first label.
  const Figure figure = build_pattern_figure(result, cubic_f_state());
  // The first row is h = k = -10, allowed.
  const auto& first_label = std::get<Figure_Text>(figure.elements.at(result.diff_spot.size()));
  EXPECT_EQ(first_label.source, "$(\\overline{10}\\ \\overline{10}\\ 0)$");
}

TEST(Pattern_Figure, Grid_Follows_Its_Switch) {
  Parameter_State state = cubic_f_state();
  state.gl = 1;
  EXPECT_TRUE(build_pattern_figure(cubic_f_001(1), state).grid);
  state.gl = 0;
  EXPECT_FALSE(build_pattern_figure(cubic_f_001(1), state).grid);
}

TEST(Pattern_Figure, Failed_Computation_Gives_An_Empty_Plot_With_Its_Reason) {
  Diffraction_Result result;
  result.failure = "The angles form no cell";
  const Figure figure = build_pattern_figure(result, cubic_f_state());
  EXPECT_FALSE(figure.range.has_value());
  EXPECT_TRUE(figure.elements.empty());
  EXPECT_EQ(figure.message, "The angles form no cell");
}

TEST(Pattern_Figure, No_Allowed_Spot_Gives_An_Empty_Plot_With_A_Reason) {
  Diffraction_Result result = cubic_f_001(2);
  // Only the allowed spots are removed; the extinct ones stay in the result and must not make a
  // plot by themselves.
  result.indices.clear();
  result.diff_spot.clear();
  const Figure figure = build_pattern_figure(result, cubic_f_state());
  EXPECT_FALSE(figure.range.has_value());
  EXPECT_TRUE(figure.elements.empty());
  EXPECT_FALSE(figure.message.empty());
}

TEST(Pattern_Figure, Figure_Measures_Six_By_Six_Inches) {
  const Figure figure = build_pattern_figure(cubic_f_001(1), cubic_f_state());
  EXPECT_EQ(figure.width_in, 6.0);
  EXPECT_EQ(figure.height_in, 6.0);
}

struct Index_Case {
  long long q;
  const char* text;
};

// LLONG_MIN is the hard case: its magnitude, 9223372036854775808, is one more than long long can
// hold, so negating the value before printing would overflow.
TEST(Hkl_Str, Digits_With_A_Bar_Over_Negative_Values) {
  const Index_Case cases[] = {
      {0, "0"},
      {1, "1"},
      {10, "10"},
      {-1, "\\overline{1}"},
      {-10, "\\overline{10}"},
      {LLONG_MIN, "\\overline{9223372036854775808}"},
  };
  for (const Index_Case& c : cases) {
    EXPECT_EQ(hkl_str(c.q), c.text) << c.q;
  }
}

// The backslash before each space matters because the label parser drops plain spaces inside
// dollar signs, and the indices would then run together.
TEST(Hkl_Label, Parentheses_And_Backslash_Spaces_Around_The_Indices) {
  EXPECT_EQ(hkl_label(1, -1, 0), "$(1\\ \\overline{1}\\ 0)$");
  EXPECT_EQ(hkl_label(-10, 0, 10), "$(\\overline{10}\\ 0\\ 10)$");
  EXPECT_EQ(hkl_label(0, 0, 0), "$(0\\ 0\\ 0)$");
}

TEST(Hkil_Label, Four_Indices_With_Bars_As_In_Three) {
  EXPECT_EQ(hkil_label(1, 0, 0), "$(1\\ 0\\ \\overline{1}\\ 0)$");
  // The third index is -(h + k): for h = -1 and k = 2 it is -1 and gets a bar like the other
  // negative index.
  EXPECT_EQ(hkil_label(-1, 2, 3), "$(\\overline{1}\\ 2\\ \\overline{1}\\ 3)$");
}

// Four-index labels only where the switch is on and the cell lies on hexagonal axes; the
// lattice switch of the figure is independent of the system, so one hand-made result serves.
struct Four_Index_Case {
  const char* name;
  Whole system_no;
  Whole bravais;
  Whole fidx;
  bool four;
};

class Four_Index_Labels : public ::testing::TestWithParam<Four_Index_Case> {};

TEST_P(Four_Index_Labels, FollowSwitchAndSystem) {
  const Four_Index_Case& c = GetParam();
  const Diffraction_Result result = cubic_f_001(2);
  Parameter_State state = cubic_f_state();
  state.System_No = c.system_no;
  state.bravais = c.bravais;
  state.fidx = c.fidx;
  const Figure figure = build_pattern_figure(result, state);
  std::vector<std::string> labels;
  for (const Figure_Element& element : figure.elements) {
    if (const auto* text = std::get_if<Figure_Text>(&element)) {
      labels.push_back(text->source);
    }
  }
  // The first allowed spot of the grid is (-2 -2 0); i = -(h + k) = 4.
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), c.four ? "$(\\overline{2}\\ \\overline{2}\\ 4\\ 0)$"
                                   : "$(\\overline{2}\\ \\overline{2}\\ 0)$");
  for (const std::string& label : labels) {
    const auto spaces = std::count(label.begin(), label.end(), ' ');
    EXPECT_EQ(spaces, c.four ? 3 : 2) << label;
  }
}

// The trigonal system appears twice because the system code does not decide by itself: the
// hexagonal setting gets four indices, while the primitive lattice, on rhombohedral axes, keeps
// three even with the switch on.
INSTANTIATE_TEST_SUITE_P(
    Systems, Four_Index_Labels,
    ::testing::Values(
        Four_Index_Case{"HexagonalOn", system_code::hexagonal, lattice_code::primitive, 1, true},
        Four_Index_Case{"HexagonalOff", system_code::hexagonal, lattice_code::primitive, 0, false},
        Four_Index_Case{"TrigonalHexagonalSettingOn", system_code::trigonal,
                        lattice_code::hexagonal_setting, 1, true},
        Four_Index_Case{"RhombohedralOn", system_code::trigonal, lattice_code::primitive, 1, false},
        Four_Index_Case{"CubicOn", system_code::cubic, lattice_code::face_centred, 1, false}),
    test::Row_Name());

// The notes name every parameter of the pass, as the output window's header shows them, and
// the program version; the deviation as the percentage it was typed.
TEST(Hkil_Label, FourIndicesWithIMinusHPlusKAndBarsOverNegatives) {
  EXPECT_EQ(hkil_label(1, 0, 0), "$(1\\ 0\\ \\overline{1}\\ 0)$");
  // Here i = -(1 - 2) = 1, so a negative k can leave i without a bar; in the next case i is 0,
  // which takes none either.
  EXPECT_EQ(hkil_label(1, -2, 3), "$(1\\ \\overline{2}\\ 1\\ 3)$");
  EXPECT_EQ(hkil_label(0, 0, -1), "$(0\\ 0\\ 0\\ \\overline{1})$");
}

// The state is the same in both calls and only the passed flag differs, so the figures must match
// element by element, with each label keeping its position and gaining one separator.
TEST(Pattern_Figure, FourIndexSwitchLabelsEverySpotInFourIndices) {
  const Diffraction_Result result = cubic_f_001(2);
  const Parameter_State state = cubic_f_state();
  Figure_Switches switches;
  const Figure three = build_pattern_figure(result, state, switches);
  switches.four_index = true;
  const Figure four = build_pattern_figure(result, state, switches);
  ASSERT_EQ(three.elements.size(), four.elements.size());
  int labels = 0;
  for (std::size_t i = 0; i < four.elements.size(); ++i) {
    if (const auto* text = std::get_if<Figure_Text>(&four.elements[i])) {
      const auto& plain = std::get<Figure_Text>(three.elements[i]);
      EXPECT_EQ(text->x, plain.x);
      EXPECT_EQ(text->y, plain.y);
      EXPECT_EQ(std::count(text->source.begin(), text->source.end(), ' '),
                std::count(plain.source.begin(), plain.source.end(), ' ') + 1)
          << text->source;
      ++labels;
    }
  }
  // Without this the loop would also pass on a figure that has no labels.
  EXPECT_GT(labels, 0);
}

// Notes are expected to follow the state and not the result, so a failed computation yields the
// same list. The order of the entries is part of the comparison.
TEST(Pattern_Figure_Notes, NameTheParametersOfThePass) {
  Parameter_State state = cubic_f_state();
  state.Crystal_System = "Cubic";
  state.Bravais_Lattice = "Face Centered";
  state.cameraC = Number::floating(0.8);
  // The state holds the deviation as a fraction, and the note shows it times 100: 0.075 becomes
  // 7.5 %.
  state.spotD = Number::floating(0.075);  // after the computation
  state.hkl_order = 4;
  const std::vector<Figure_Note> expected{
      {"Software", "Orlenta " ORLENTA_TEST_PROJECT_VERSION},
      {"System", "Cubic"},
      {"Lattice", "Face Centered"},
      {"Cell", "a = 0.4 nm, b = 0.4 nm, c = 0.4 nm, alpha = 90 deg, beta = 90 deg, gamma = 90 deg"},
      {"Zone", "[0 0 1]"},
      {"Voltage", "200 kV"},
      {"Camera constant", "0.8 m"},
      {"Deviation", "7.5 %"},
      {"Order", "4"},
  };
  EXPECT_EQ(build_pattern_figure(cubic_f_001(1), state).notes, expected);
  Diffraction_Result failed;
  failed.failure = "The angles admit no cell";
  EXPECT_EQ(build_pattern_figure(failed, state).notes, expected);
}

// Switches given to the builder win over the state's.
TEST(Pattern_Figure_Notes, SwitchesGivenDirectlyDecide) {
  Parameter_State state = cubic_f_state();
  const Figure figure = build_pattern_figure(cubic_f_001(2), state, {false, false, false});
  EXPECT_FALSE(figure.grid);
  // With the flags off only black circles may remain, which rules out both labels and grey spots.
  // The holds_alternative test comes first because std::get throws on a text element.
  EXPECT_TRUE(std::all_of(figure.elements.begin(), figure.elements.end(), [](const auto& element) {
    return std::holds_alternative<Figure_Circle>(element) &&
           std::get<Figure_Circle>(element).grey == 0.0;
  }));
}

// Kikuchi lines and the Laue circle join the figure only when asked for, within its range.
TEST(Pattern_Figure, KikuchiLinesAndLaueCircleFollowTheirSettings) {
  // The circle is expected exactly when the tilt is not zero, whatever the Kikuchi switch says.
  struct Case {
    const char* name;
    Whole kikuchi;
    Crystal_Tilt tilt;
    bool circle;
  };
  for (const Case& c :
       {Case{"Off", 0, {0, 0}, false}, Case{"KikuchiOnZone", 1, {0, 0}, false},
        Case{"TiltedWithout", 0, {1, -2}, true}, Case{"TiltedWith", 1, {1, -2}, true}}) {
    Parameter_State state = cubic_f_state();
    state.kikuchi = c.kikuchi;
    state.tilt_x_deg = c.tilt.x_deg;
    state.tilt_y_deg = c.tilt.y_deg;
    const Pattern_Computation pass = compute_pattern(state);
    const Figure figure = build_pattern_figure(pass.result, state);
    ASSERT_TRUE(figure.range.has_value()) << c.name;
    // The count uses the figure's own range, so that both sides of the comparison cut the lines to
    // the same view. Each drawing accounts for two solid paths in the figure.
    const std::size_t pairs =
        c.kikuchi == 1 ? kikuchi_drawings(pass.geometry, c.tilt, state.hkl_order, state.bravais,
                                          state.cameraC.value(), figure.range->lo, figure.range->hi)
                             .size()
                       : 0;
    if (c.kikuchi == 1) {
      // A count of zero would let the comparison with 2 * pairs hold for a figure without lines.
      EXPECT_GT(pairs, 0U) << c.name;
    }
    // Dashed paths belong to the Laue circle and solid ones to the Kikuchi lines. The circle needs
    // at least one path, not a fixed number.
    const auto dashed = std::count_if(figure.paths.begin(), figure.paths.end(),
                                      [](const Figure_Path& path) { return path.dashed; });
    EXPECT_EQ(dashed > 0, c.circle) << c.name;
    EXPECT_EQ(figure.paths.size() - static_cast<std::size_t>(dashed), 2 * pairs) << c.name;
    for (const Figure_Path& path : figure.paths) {
      for (const Figure_Point& point : path.points) {
        EXPECT_GE(point.x, figure.range->lo - 1e-9) << c.name;
        EXPECT_LE(point.y, figure.range->hi + 1e-9) << c.name;
      }
    }
    const bool noted =
        std::any_of(figure.notes.begin(), figure.notes.end(),
                    [](const Figure_Note& note) { return note.key == "Crystal tilt"; });
    EXPECT_EQ(noted, c.circle) << c.name;
  }
}

}  // namespace
}  // namespace orlenta
