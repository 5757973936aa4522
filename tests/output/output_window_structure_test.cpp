#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <string>

#include "crystal/laue_class.h"
#include "crystal/miller_index.h"
#include "fake_dialogs.h"
#include "fake_zone_dialogs.h"
#include "figure/figure_renderer.h"
#include "figure/figure_resolution.h"
#include "figure/recorded_pattern.h"
#include "output/figure_canvas.h"
#include "output/output_window.h"
#include "physics/compute_pattern.h"
#include "physics/electron_wavelength.h"
#include "session/name_setting.h"
#include "session/state_computation.h"
#include "session/structure_attachment.h"
#include "structure/read_cif.h"
#include "table_rows.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

// The pass of the structure of a file of the test data, as opening it in the input window leaves
// the state, with its pattern.
struct Structure_Pass {
  Crystal_Structure structure;
  Parameter_State state;
  Diffraction_Result result;
};

Structure_Pass structure_pass(const std::string& file) {
  Structure_Pass pass;
  Result<Crystal_Structure> read = read_cif_file(std::string(ORLENTA_STRUCTURE_DATA "/") + file);
  EXPECT_TRUE(read.ok()) << file << ": " << (read ? std::string() : read.error());
  if (read) {
    pass.structure = std::move(read).value();
  }
  Structure_Attachment attachment;
  attach_structure(attachment, pass.state, pass.structure);
  set_names(pass.state);
  pass.result = compute_pattern(pass.state).result;
  return pass;
}

// The first header line names the formula and the space group, in its place and style; without
// a structure it is as before.
TEST(Output_Window_Structure, HeaderNamesFormulaAndSpaceGroup) {
  Structure_Pass pass = structure_pass("nacl.cif");
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  Output_Window with(pass.state, pass.result, dialogs, zone_dialogs, &pass.structure);
  Output_Window without(pass.state, pass.result, dialogs, zone_dialogs);
  const auto* line = with.findChild<QLabel*>("Crystal_Type");
  const auto* plain = without.findChild<QLabel*>("Crystal_Type");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(plain->text(), "Cubic / Face Centered");
  EXPECT_EQ(line->text(),
            "Cubic / Face Centered / " + QString::fromStdString(structure_header(pass.structure)));
  EXPECT_TRUE(line->text().contains("F m -3 m"));
  EXPECT_EQ(line->geometry(), plain->geometry());
  EXPECT_EQ(line->font(), plain->font());
}

// The crystal line ends before the voltage's line at x 400, which would cover it mid-character;
// a line cut short has the whole text as its tip.
class Crystal_Line_Test : public ::testing::TestWithParam<const char*> {};

TEST_P(Crystal_Line_Test, EndsBeforeTheVoltageLineWithTheWholeTextAsItsTip) {
  Structure_Pass pass = structure_pass(GetParam());
  const Parameter_State& state = pass.state;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  Output_Window window(pass.state, pass.result, dialogs, zone_dialogs, &pass.structure);
  const auto* line = window.findChild<QLabel*>("Crystal_Type");
  const auto* voltage = window.findChild<QLabel*>("AccVoltage");
  const QString whole =
      QString::fromStdString(state.Crystal_System + " / " + state.Bravais_Lattice + " / " +
                             structure_header(pass.structure));
  EXPECT_EQ(line->toolTip().isEmpty() ? line->text() : line->toolTip(), whole);
  EXPECT_LT(line->x() + box_padding_px + line->fontMetrics().horizontalAdvance(line->text()),
            voltage->x())
      << line->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Structures, Crystal_Line_Test,
                         ::testing::Values("baddeleyite.cif", "corundum.cif", "mg.cif", "nacl.cif",
                                           "rutile.cif", "si.cif"),
                         [](const auto& row) {
                           std::string name = row.param;
                           return name.substr(0, name.find('.'));
                         });

// Silicon along [1 1 0]: the readout names (0 0 2) as forbidden by the diamond glide but
// possible by double diffraction, and gives the intensity of an allowed spot; the Index search
// never assigns a reflection the space group forbids.
class Silicon_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<Crystal_Structure> read = read_cif_file(ORLENTA_STRUCTURE_DATA "/si.cif");
    ASSERT_TRUE(read.ok()) << read.error();
    silicon = std::move(read.value());
    attach_structure(attachment, state, silicon);
    state.incident_h = 1;
    state.incident_k = 1;
    state.incident_l = 0;
    state.accvolt = state.accvolt_last = Number::whole(200);
    set_names(state);
    result = compute_pattern(state).result;
    window = std::make_unique<Output_Window>(state, result, dialogs, zone_dialogs, &silicon);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    canvas = window->findChild<Figure_Canvas*>("canvas");
    ASSERT_NE(canvas, nullptr);
  }

  // The readout of the spot of `g`, whole: the label's tip where the line had to cut it short.
  QString hover(const Miller_Index& g) {
    const Figure_Layout layout = figure_layout(window->figure(), screen_pixels_per_inch);
    for (std::size_t row = 0; row < result.indices_all.size(); ++row) {
      if (miller_of(result.indices_all[row], result.hkl_order) == g) {
        const Spot& spot = result.diff_spot_all[row];
        QTest::mouseMove(canvas, QPoint(0, 0));
        QTest::mouseMove(canvas, layout.to_device(spot.x, spot.y).toPoint());
        const QLabel* label = window->findChild<QLabel*>("readout_label");
        return label->toolTip().isEmpty() ? label->text() : label->toolTip();
      }
    }
    ADD_FAILURE() << "no spot " << g.h << " " << g.k << " " << g.l;
    return {};
  }

  Crystal_Structure silicon;
  Structure_Attachment attachment;
  Parameter_State state;
  Diffraction_Result result;
  test::Fake_Dialogs dialogs;
  test::Fake_Zone_Dialogs zone_dialogs;
  std::unique_ptr<Output_Window> window;
  Figure_Canvas* canvas = nullptr;
};

TEST_F(Silicon_Window, ReadoutNamesIntensityAndDoubleDiffraction) {
  const QString forbidden = hover({0, 0, 2});
  EXPECT_TRUE(forbidden.contains("absent (glide or screw), may appear by double diffraction"))
      << forbidden.toStdString();
  EXPECT_TRUE(forbidden.contains("I = 0.000")) << forbidden.toStdString();
  const QString allowed = hover({1, -1, 1});
  EXPECT_TRUE(allowed.contains("I = ")) << allowed.toStdString();
  EXPECT_FALSE(allowed.contains("absent")) << allowed.toStdString();
}

TEST_F(Silicon_Window, ALongReadoutIsCutToItsTwoLinesWithTheWholeTextAsItsTip) {
  const QString whole = hover({0, 0, 2});
  const QLabel* label = window->findChild<QLabel*>("readout_label");
  EXPECT_EQ(whole.toStdString(), window->readout().text());
  EXPECT_EQ(label->toolTip(), whole);
  const QStringList lines = label->text().split('\n');
  EXPECT_LE(lines.size(), 2);
  for (const QString& line : lines) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
        << line.toStdString();
  }
  EXPECT_TRUE(label->text().startsWith("(0 0 2)")) << label->text().toStdString();
  // A short one shows whole, without a tip.
  hover({0, 0, 0});
  EXPECT_EQ(label->text().toStdString(), window->readout().text());
  EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(Silicon_Window, IndexSearchNeverUsesAForbiddenReflection) {
  // (0 0 2) and (2 2 0) at 90 degrees as a lattice would index them: R = lambda L / d.
  const double lambda_l_mm = electron_wavelength(200) * 1000;
  const double a = state.a.value();
  const double r002 = lambda_l_mm * 2 / a;
  const double r220 = lambda_l_mm * std::sqrt(8.0) / a;
  zone_dialogs.typed_spots = {{r002, r220}, {90}};
  window->findChild<QPushButton*>("index_button")->click();
  ASSERT_EQ(zone_dialogs.zone_searches.size(), 1U);
  ASSERT_TRUE(zone_dialogs.zone_searches[0]) << zone_dialogs.zone_searches[0].error();
  for (const Zone_Candidate& candidate : zone_dialogs.zone_searches[0].value()) {
    for (const Miller_Index& g : candidate.spots) {
      // The diamond glide leaves of h, k, l all even only those with h + k + l divisible by 4.
      const bool all_even = g.h % 2 == 0 && g.k % 2 == 0 && g.l % 2 == 0;
      EXPECT_FALSE(all_even && (g.h + g.k + g.l) % 4 != 0)
          << "(" << g.h << " " << g.k << " " << g.l << ") is forbidden in Fd-3m";
    }
  }
}

// The zone searches take the structure's Laue group and absences: m-3m and the diamond glide
// for silicon, 2/m for a P 21/c crystal, each built from the rotations of the space group.
struct Laue_Case {
  const char* name;
  const char* file;
  std::size_t laue_order;
};

class Structure_Crystal : public ::testing::TestWithParam<Laue_Case> {};

TEST_P(Structure_Crystal, LaueGroupAndAbsencesComeFromTheSpaceGroup) {
  Result<Crystal_Structure> read =
      read_cif_file(std::string(ORLENTA_STRUCTURE_DATA "/") + GetParam().file);
  ASSERT_TRUE(read.ok()) << read.error();
  Parameter_State state;
  Structure_Attachment attachment;
  attach_structure(attachment, state, read.value());
  const Indexing_Crystal crystal = pass_indexing_crystal(state, &read.value());
  const Result<std::vector<Index_Operation>> group = group_closure(crystal.laue_operations);
  ASSERT_TRUE(group.ok()) << group.error();
  EXPECT_EQ(group.value().size(), GetParam().laue_order);
  ASSERT_TRUE(crystal.is_absent);
}

INSTANTIATE_TEST_SUITE_P(Structures, Structure_Crystal,
                         ::testing::Values(Laue_Case{"Silicon", "si.cif", 48},
                                           Laue_Case{"Baddeleyite", "baddeleyite.cif", 4}),
                         test::Row_Name());

TEST_F(Silicon_Window, SearchesForbidTheDiamondGlide) {
  const Indexing_Crystal crystal = pass_indexing_crystal(state, &silicon);
  EXPECT_TRUE(crystal.is_absent(0, 0, 2));
  EXPECT_TRUE(crystal.is_absent(1, 0, 0));
  EXPECT_FALSE(crystal.is_absent(0, 0, 4));
  EXPECT_FALSE(crystal.is_absent(1, 1, 1));
}

}  // namespace
}  // namespace orlenta
