// The readout line and the two-spot measurement of the output window, driven by pointer events
// on the canvas as a user would.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "crystal/miller_index.h"
#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "figure/figure_renderer.h"
#include "figure/figure_resolution.h"
#include "figure/pattern_figure.h"
#include "figure/save_figure.h"
#include "form_builder.h"
#include "output/figure_canvas.h"
#include "output/output_window.h"
#include "physics/compute_pattern.h"
#include "physics/plane_spacing.h"
#include "session/name_setting.h"
#include "session/state_computation.h"
#include "table_rows.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;
using test::Row_Name;

// The electron wavelength in nm from the physical constants, independently of the program's
// formula: h / sqrt(2 m e V (1 + e V / (2 m c^2))).
double wavelength_nm(double kilovolts) {
  constexpr double planck = 6.62607015e-34;           // J s
  constexpr double electron_mass = 9.1093837015e-31;  // kg
  constexpr double charge = 1.602176634e-19;          // C
  constexpr double light = 299792458.0;               // m / s
  const double energy = charge * kilovolts * 1000.0;
  const double momentum = std::sqrt(2.0 * electron_mass * energy *
                                    (1.0 + energy / (2.0 * electron_mass * light * light)));
  return planck / momentum * 1e9;
}

Parameter_State cubic_001() {
  return test::form_for(test::request().cubic(0.4).zone(0, 0, 1));
}

Parameter_State cubic_f_001() {
  return test::form_for(test::request().cubic(0.4, lattice_code::face_centred).zone(0, 0, 1));
}

Parameter_State hexagonal_001() {
  return test::form_for(test::request().hexagonal(0.3, 0.5).zone(0, 0, 1));
}

Parameter_State hexagonal_001_four_index() {
  Parameter_State s = hexagonal_001();
  s.fidx = 1;
  return s;
}

class Readout_Test : public ::testing::Test {
 public:  // the rows of action tables drive the window through these
  void open(const Parameter_State& start) {
    state = start;
    set_names(state);
    result = compute_pattern(state).result;
    ASSERT_TRUE(result.failure.empty()) << result.failure;
    window = std::make_unique<Output_Window>(state, result, dialogs, zone_dialogs);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    canvas = window->findChild<Figure_Canvas*>("canvas");
    label = window->findChild<QLabel*>("readout_label");
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(label, nullptr);
  }

  // Where the spot of `g` is drawn on the canvas, by the renderer's own layout.
  QPoint at(const Miller_Index& g) const {
    const Figure_Layout layout = figure_layout(window->figure(), screen_pixels_per_inch);
    const auto find_in = [&](const std::vector<Grid_Position>& indices,
                             const std::vector<Spot>& spots) -> std::optional<QPoint> {
      for (std::size_t row = 0; row < indices.size(); ++row) {
        if (miller_of(indices[row], result.hkl_order) == g) {
          return layout.to_device(spots[row].x, spots[row].y).toPoint();
        }
      }
      return std::nullopt;
    };
    if (const auto point = find_in(result.indices, result.diff_spot)) {
      return *point;
    }
    const auto point = find_in(result.indices_ext, result.diff_spot_ext);
    EXPECT_TRUE(point) << "no spot " << g.h << " " << g.k << " " << g.l;
    return point.value_or(QPoint());
  }

  // A point of the plot area half-way between spots, (x, y) in mm.
  QPoint empty_point(double x, double y) const {
    return figure_layout(window->figure(), screen_pixels_per_inch).to_device(x, y).toPoint();
  }

  QString text() const { return label->text(); }

  // By way of the canvas's corner: a move to where the pointer already is, as seen by an
  // earlier window at the same place, would be dropped as no move at all.
  void hover(QPoint point) {
    QTest::mouseMove(canvas, QPoint(0, 0));
    QTest::mouseMove(canvas, point);
  }
  void click(QPoint point) { QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, point); }
  void press_escape() { QTest::keyClick(canvas, Qt::Key_Escape); }

  // The canvas as painted, and the figure alone as the renderer paints it.
  QImage shown() const { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QImage bare() const {
    QImage image(canvas->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint_figure(painter, window->figure(), screen_pixels_per_inch);
    return image;
  }

  Parameter_State state;
  Diffraction_Result result;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  std::unique_ptr<Output_Window> window;
  Figure_Canvas* canvas = nullptr;
  QLabel* label = nullptr;
};

// The first number after `key` in the text.
double number_after(const QString& text, const QString& key) {
  const QRegularExpression pattern(QRegularExpression::escape(key) + R"(\s*(-?[0-9.]+))");
  const QRegularExpressionMatch match = pattern.match(text);
  EXPECT_TRUE(match.hasMatch()) << key.toStdString() << " in " << text.toStdString();
  return match.captured(1).toDouble();
}

TEST_F(Readout_Test, LineStandsInFreeSpaceBelowTheCanvasLeftOfTheButtons) {
  open(cubic_001());
  EXPECT_EQ(label->pos(), QPoint(50, 700));
  EXPECT_EQ(label->font(), style_font(Style::Label));
  EXPECT_TRUE(text().isEmpty());
  const QRect line = label->geometry();
  EXPECT_LE(line.bottom(), window->height() - 1);
  EXPECT_FALSE(line.intersects(canvas->geometry()));
  for (const char* name : {"save_button", "retry_button", "quit_button"}) {
    const auto* button = window->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(line.intersects(button->geometry())) << name;
  }
  // Two lines of readout fit the box, which stays clear of the foot row's buttons from x 400.
  EXPECT_GE(line.height(), 2 * label->fontMetrics().lineSpacing());
  EXPECT_LT(line.right(), 400);
}

struct Hover_Case {
  const char* name;
  Parameter_State (*state)();
  Miller_Index g;
  const char* first_words;
  double spacing_nm;  // d, from the cell by hand
  bool extinct;
};

class Hover_Test : public Readout_Test, public ::testing::WithParamInterface<Hover_Case> {};

TEST_P(Hover_Test, ShowsIndicesSpacingReciprocalLengthRadiusAndWeight) {
  const Hover_Case& c = GetParam();
  open(c.state());
  hover(at(c.g) + QPoint(2, -1));
  const QString shown_text = text();
  EXPECT_TRUE(shown_text.startsWith(QString::fromUtf8(c.first_words))) << shown_text.toStdString();
  EXPECT_NEAR(number_after(shown_text, "d ="), c.spacing_nm, 5e-4 * c.spacing_nm);
  EXPECT_NEAR(number_after(shown_text, "|g| ="), 1.0 / c.spacing_nm, 5e-4 / c.spacing_nm);
  // R = wavelength L / d, with L = 1 m = 1000 mm.
  EXPECT_NEAR(number_after(shown_text, "R ="), wavelength_nm(100) * 1000.0 / c.spacing_nm, 0.006);
  EXPECT_NEAR(number_after(shown_text, "weight ="), 1.0, 0.05);
  EXPECT_EQ(shown_text.contains("extinct (centring)"), c.extinct);
  for (const QString& text_line : shown_text.split('\n')) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(text_line), label->contentsRect().width())
        << text_line.toStdString();
  }
}

// Hexagonal: d(1 0 0) = a sqrt(3) / 2.
const Hover_Case hover_cases[] = {
    {"CubicSecondOrder", cubic_001, {2, 0, 0}, "(2 0 0)", 0.2, false},
    {"CubicDiagonal", cubic_001, {1, -1, 0}, "(1 -1 0)", 0.4 / std::sqrt(2.0), false},
    {"FaceCentredExtinct", cubic_f_001, {1, 0, 0}, "(1 0 0)", 0.4, true},
    {"HexagonalPrism", hexagonal_001, {1, 0, 0}, "(1 0 0)", 0.3 * std::sqrt(3.0) / 2.0, false},
    {"HexagonalFourIndices",
     hexagonal_001_four_index,
     {1, 0, 0},
     "(1 0 -1 0)",
     0.3 * std::sqrt(3.0) / 2.0,
     false},
};

INSTANTIATE_TEST_SUITE_P(Spots, Hover_Test, ::testing::ValuesIn(hover_cases), Row_Name());

TEST_F(Readout_Test, AwayFromSpotsShowsThePointerInMillimetresAndReciprocalNanometres) {
  open(cubic_001());
  // Half-way between (1 0 0), (0 1 0) and (1 1 0): R of (1 0 0) is wavelength L / a.
  const double spacing_mm = wavelength_nm(100) * 1000.0 / 0.4;
  hover(empty_point(0.5 * spacing_mm, -0.5 * spacing_mm));
  const QString shown_text = text();
  const double pixel_mm = 1.0 / figure_layout(window->figure(), screen_pixels_per_inch).scale;
  const double x = number_after(shown_text, "x =");
  const double y = number_after(shown_text, "y =");
  EXPECT_NEAR(x, 0.5 * spacing_mm, pixel_mm);
  EXPECT_NEAR(y, -0.5 * spacing_mm, pixel_mm);
  EXPECT_NEAR(number_after(shown_text, "R ="), std::hypot(x, y), 0.01);
  // |g| = R / (wavelength L): half the diagonal of the reciprocal square of side 1 / a.
  EXPECT_NEAR(number_after(shown_text, QString::fromUtf8("R / (\u03bbL) =")), std::sqrt(0.5) / 0.4,
              2.0 * pixel_mm / (wavelength_nm(100) * 1000.0));
}

struct Pair_Case {
  const char* name;
  Parameter_State (*state)();
  Miller_Index g1;
  Miller_Index g2;
  const char* indices;
  const char* angle;
  const char* ratio;
  const char* zone;
};

class Pair_Test : public Readout_Test, public ::testing::WithParamInterface<Pair_Case> {};

TEST_P(Pair_Test, TwoClickedSpotsShowAngleRatioAndZoneWithRings) {
  const Pair_Case& c = GetParam();
  open(c.state());
  click(at(c.g1));
  EXPECT_EQ(canvas->rings().size(), 1U);
  click(at(c.g2));
  const QString shown_text = text();
  EXPECT_TRUE(shown_text.startsWith(QString::fromUtf8(c.indices))) << shown_text.toStdString();
  EXPECT_TRUE(shown_text.contains(QString::fromUtf8(c.angle))) << shown_text.toStdString();
  EXPECT_TRUE(shown_text.contains(QString::fromUtf8(c.ratio))) << shown_text.toStdString();
  EXPECT_TRUE(shown_text.contains(QString::fromUtf8(c.zone))) << shown_text.toStdString();

  // A ring around each spot, on the canvas only.
  ASSERT_EQ(canvas->rings().size(), 2U);
  const QImage picture = shown();
  for (const Selection_Ring& ring : canvas->rings()) {
    // The reddest pixel across the ring's top, where no spot or label lies.
    const QPoint top = (ring.centre + QPointF(0.0, -ring.radius)).toPoint();
    int redness = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      const QColor colour = picture.pixelColor(top + QPoint(0, dy));
      redness = std::max(redness, colour.red() - colour.green());
    }
    EXPECT_GT(redness, 100);
  }  // Each line fits the readout box.
  for (const QString& text_line : shown_text.split('\n')) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(text_line), label->contentsRect().width())
        << text_line.toStdString();
  }
  // The measurement stays while the pointer moves on.
  hover(at(c.g1) + QPoint(30, 17));
  EXPECT_EQ(text(), shown_text);
}

// Angles of the cubic cell by inspection; of the hexagonal cell between a* and b* (60 degrees)
// and between a* and b* - a* (120 degrees).
const Pair_Case pair_cases[] = {
    {"CubicRightAngle",
     cubic_001,
     {2, 0, 0},
     {0, 2, 0},
     "(2 0 0) & (0 2 0)",
     "angle = 90.00\u00b0",
     "R2/R1 = 1.000",
     "zone [0 0 1]"},
    {"CubicDiagonalInLowestTerms",
     cubic_001,
     {2, 0, 0},
     {1, 1, 0},
     "(2 0 0) & (1 1 0)",
     "angle = 45.00\u00b0",
     "R2/R1 = 0.707",
     "zone [0 0 1]"},
    {"CubicReversedZone",
     cubic_001,
     {0, 1, 0},
     {1, 0, 0},
     "(0 1 0) & (1 0 0)",
     "angle = 90.00\u00b0",
     "R2/R1 = 1.000",
     "zone [0 0 -1]"},
    {"HexagonalSixty",
     hexagonal_001,
     {1, 0, 0},
     {0, 1, 0},
     "(1 0 0) & (0 1 0)",
     "angle = 60.00\u00b0",
     "R2/R1 = 1.000",
     "zone [0 0 1]"},
    {"HexagonalHundredTwenty",
     hexagonal_001,
     {1, 0, 0},
     {-1, 1, 0},
     "(1 0 0) & (-1 1 0)",
     "angle = 120.00\u00b0",
     "R2/R1 = 1.000",
     "zone [0 0 1]"},
    {"HexagonalFourIndices",
     hexagonal_001_four_index,
     {1, 0, 0},
     {0, 1, 0},
     "(1 0 -1 0) & (0 1 -1 0)",
     "angle = 60.00\u00b0",
     "R2/R1 = 1.000",
     "zone [0 0 0 1]"},
};

INSTANTIATE_TEST_SUITE_P(Spots, Pair_Test, ::testing::ValuesIn(pair_cases), Row_Name());

struct Clearing_Case {
  const char* name;
  void (*act)(Readout_Test&, QPoint empty);
};

class Clearing_Test : public Readout_Test, public ::testing::WithParamInterface<Clearing_Case> {};

TEST_P(Clearing_Test, ClearsTheSelectionAndItsRings) {
  open(cubic_001());
  click(at({2, 0, 0}));
  click(at({0, 2, 0}));
  ASSERT_EQ(canvas->rings().size(), 2U);
  const double spacing_mm = wavelength_nm(100) * 1000.0 / 0.4;
  GetParam().act(*this, empty_point(0.5 * spacing_mm, 0.5 * spacing_mm));
  EXPECT_TRUE(canvas->rings().empty());
  EXPECT_TRUE(window->readout().selected().empty());
  EXPECT_FALSE(text().contains("angle")) << text().toStdString();
  EXPECT_EQ(shown(), bare());
  // A new pair can be measured at once.
  click(at({2, 0, 0}));
  click(at({0, 2, 0}));
  EXPECT_TRUE(text().contains("angle")) << text().toStdString();
}

const Clearing_Case clearing_cases[] = {
    {"ClickOnEmptySpace", [](Readout_Test& t, QPoint empty) { t.click(empty); }},
    {"EscapeKey", [](Readout_Test& t, QPoint) { t.press_escape(); }},
};

INSTANTIATE_TEST_SUITE_P(Actions, Clearing_Test, ::testing::ValuesIn(clearing_cases), Row_Name());

// The readout's d is the pattern's to the last bit, even for an angle a hair from 90 degrees,
// which the pass snaps at its wavelength.
TEST_F(Readout_Test, SpacingIsThePatternsEvenAHairFromARightAngle) {
  const Parameter_State start = test::form_for(test::request()
                                                   .system(system_code::monoclinic)
                                                   .cell({0.5, 0.6, 0.7, 90, 90.00001, 90})
                                                   .zone(0, 1, 0));
  Parameter_State pass = start;
  const Pattern_Computation computation = compute_pattern(pass);
  open(start);
  ASSERT_FALSE(window->readout().spots().empty());
  for (const Readout_Spot& spot : window->readout().spots()) {
    const Miller_Index& g = spot.record.geometry.hkl;
    if (g.h == 0 && g.k == 0 && g.l == 0) {
      continue;
    }
    EXPECT_EQ(spot.record.geometry.spacing, plane_spacing(computation.geometry, g.h, g.k, g.l))
        << g.h << " " << g.k << " " << g.l;
  }
}

TEST_F(Readout_Test, ThirdSpotStartsANewPair) {
  open(cubic_001());
  click(at({2, 0, 0}));
  click(at({0, 2, 0}));
  click(at({1, 1, 0}));
  ASSERT_EQ(window->readout().selected().size(), 1U);
  EXPECT_TRUE(text().startsWith("(1 1 0)")) << text().toStdString();
}

// The Index dialog starts from the spots picked on the canvas: their places relative to the
// direct beam, R = lambda L / d apart on the axes for (2 0 0) and (0 2 0) of a = 0.4 nm.
TEST_F(Readout_Test, IndexDialogIsFilledWithTheSelectedSpots) {
  open(cubic_001());
  click(at({2, 0, 0}));
  click(at({0, 2, 0}));
  window->findChild<QPushButton*>("index_button")->click();
  ASSERT_EQ(zone_dialogs.zone_selections.size(), 1U);
  const std::vector<Screen_Position>& picked = zone_dialogs.zone_selections[0];
  ASSERT_EQ(picked.size(), 2U);
  // The program's wavelength formula rounds its constants: 1e-5 relative.
  const double r = wavelength_nm(100) * 1000 * 2 / 0.4;  // mm at 100 kV and 1 m
  EXPECT_NEAR(std::hypot(picked[0].x, picked[0].y), r, 1e-5 * r);
  EXPECT_NEAR(std::hypot(picked[1].x, picked[1].y), r, 1e-5 * r);
  EXPECT_NEAR(picked[0].x * picked[1].x + picked[0].y * picked[1].y, 0, 1e-9 * r * r);
}

TEST_F(Readout_Test, SavedPictureShowsNeitherTheReadoutNorTheRings) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  open(cubic_001());
  click(at({2, 0, 0}));
  click(at({0, 2, 0}));
  ASSERT_EQ(canvas->rings().size(), 2U);
  ASSERT_NE(shown(), bare());
  dialogs.answer = folder.filePath("selected.png");
  window->save();
  const QString plain = folder.filePath("plain.png");
  ASSERT_TRUE(save_figure(build_pattern_figure(result, state), plain, saved_dots_per_inch).ok);
  const QImage saved(*dialogs.answer);
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved, QImage(plain));
}

TEST_F(Readout_Test, FourIndexHeaderGivesTheBeamDirectionOnHexagonalAxes) {
  struct Row {
    Parameter_State (*state)();
    Whole fidx;
    const char* text;
  };
  const Row rows[] = {
      {hexagonal_001, 1, "Incident Beam Direction = ( 2 -1 -1 0 )"},
      {hexagonal_001, 0, "Incident Beam Direction = ( 1 0 0 )"},
      {cubic_001, 1, "Incident Beam Direction = ( 1 0 0 )"},
  };
  for (const Row& row : rows) {
    Parameter_State start = row.state();
    start.fidx = row.fidx;
    start.incident_h = 1;
    start.incident_l = 0;
    open(start);
    const auto* header = window->findChild<QLabel*>("IncidentD");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), row.text);
    EXPECT_LE(header->fontMetrics().horizontalAdvance(header->text()), header->width()) << row.text;
  }
}

}  // namespace
}  // namespace orlenta
