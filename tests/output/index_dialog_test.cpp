/*
 * Checks how the indexing dialog turns typed radii, angles or spot positions into a search, and
 * how it lists what comes back. The search is handed to the dialog as a function, so a recording
 * one takes its place and gives fixed candidates. Tests fill entries by object name, start the
 * search by button, by key or directly, and compare the recorded request and the list. The texts
 * for candidates and their count are also tested alone, without a dialog.
 */
#include "output/index_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// A search that records what it is asked and answers with two fixed candidates.
struct Recorded_Search {
  // Both lists grow by one entry per search, so the same index in each belongs to the same request
  // and the size counts the searches.
  std::vector<Measured_Spots> spots;
  std::vector<Indexing_Tolerances> tolerances;

  Zone_Search function() {
    // The function holds a pointer to this object, which must therefore outlive the dialog; the
    // tests declare it first.
    return [this](const Measured_Spots& s, const Indexing_Tolerances& t) {
      spots.push_back(s);
      tolerances.push_back(t);
      Zone_Candidate first;
      first.zone = {0, 1, 1};
      first.spots = {{1, -1, 1}, {2, 0, 0}};
      first.residual = 0.25;
      // The second candidate shares spots and residual with the first and differs in its zone
      // alone, so the zone tells which row is chosen.
      Zone_Candidate second = first;
      second.zone = {1, 1, 2};
      return Result<std::vector<Zone_Candidate>>(std::vector<Zone_Candidate>{first, second});
    };
  }
};

void type(Index_Dialog& dialog, const char* entry, const QString& text) {
  auto* field = dialog.findChild<QLineEdit*>(entry);
  // A failed assertion leaves this helper only; the calling test runs on.
  ASSERT_NE(field, nullptr) << entry;
  field->setText(text);
}

TEST(Index_Dialog, SearchReadsRadiiAnglesAndTolerancesAndListsTheCandidates) {
  Recorded_Search recorded;
  Index_Dialog dialog(nullptr, recorded.function());
  type(dialog, "r1", "10.87");
  type(dialog, "r2", "12.55");
  type(dialog, "angle_12", "54.7");
  type(dialog, "r_tolerance", "5");
  QTest::mouseClick(dialog.findChild<QPushButton*>("search_button"), Qt::LeftButton);

  ASSERT_EQ(recorded.spots.size(), 1U);
  EXPECT_EQ(recorded.spots[0].radii, (std::vector<double>{10.87, 12.55}));
  EXPECT_EQ(recorded.spots[0].angles, (std::vector<double>{54.7}));
  // The entry is in percent and the search takes a fraction: 5 becomes 0.05.
  EXPECT_DOUBLE_EQ(recorded.tolerances[0].radius_fraction, 0.05);
  EXPECT_DOUBLE_EQ(recorded.tolerances[0].angle, 2.0);  // as offered

  const auto* list = dialog.findChild<QListWidget*>("candidate_list");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "[0 1 1]  (1 -1 1) (2 0 0)   residual 0.25");
  // The first row counts as chosen as soon as the list is filled, with no click on it.
  ASSERT_TRUE(dialog.chosen());
  EXPECT_EQ(dialog.chosen()->zone, (Zone_Axis{0, 1, 1}));
  dialog.findChild<QListWidget*>("candidate_list")->setCurrentRow(1);
  EXPECT_EQ(dialog.chosen()->zone, (Zone_Axis{1, 1, 2}));
  EXPECT_TRUE(dialog.findChild<QPushButton*>("show_button")->isEnabled());
}

TEST(Index_Dialog, PositionsAreMeasuredIntoRadiiAndAngles) {
  Recorded_Search recorded;
  Index_Dialog dialog(nullptr, recorded.function());
  type(dialog, "x1", "3");
  type(dialog, "y1", "4");
  type(dialog, "x2", "0");
  type(dialog, "y2", "2");
  // The spots (3, 4) and (0, 2) lie 5 and 2 from the origin. Their dot product is 8, so the cosine
  // of the angle between them is 8 / (5 * 2) = 0.8.
  dialog.search();
  ASSERT_EQ(recorded.spots.size(), 1U);
  ASSERT_EQ(recorded.spots[0].radii.size(), 2U);
  EXPECT_DOUBLE_EQ(recorded.spots[0].radii[0], 5.0);
  EXPECT_DOUBLE_EQ(recorded.spots[0].radii[1], 2.0);
  ASSERT_EQ(recorded.spots[0].angles.size(), 1U);
  EXPECT_NEAR(recorded.spots[0].angles[0], 36.869897645844, 1e-9);  // acos(4 / 5)
}

TEST(Index_Dialog, AnEntryThatIsNoNumberIsNamedAndNothingIsSearched) {
  Recorded_Search recorded;
  Index_Dialog dialog(nullptr, recorded.function());
  type(dialog, "r1", "ten");
  dialog.search();
  // One unreadable entry stops the search before the function is called, and the status quotes
  // both the entry's name and its text.
  EXPECT_TRUE(recorded.spots.empty());
  EXPECT_TRUE(dialog.findChild<QLabel*>("index_status")->text().contains("r1 'ten'"));
  EXPECT_FALSE(dialog.chosen());
  EXPECT_FALSE(dialog.findChild<QPushButton*>("show_button")->isEnabled());
}

struct Candidate_Case {
  const char* name;
  Index_Notation notation;
  double residual;
  const char* text;
};

class Candidate_Text : public ::testing::TestWithParam<Candidate_Case> {};

TEST_P(Candidate_Text, ZoneSpotsAndResidualInTheNotationAsked) {
  const Candidate_Case& c = GetParam();
  Zone_Candidate candidate;
  candidate.zone = {0, 0, 1};
  candidate.spots = {{1, 0, 0}, {-1, 1, 0}};
  candidate.residual = c.residual;
  EXPECT_EQ(candidate_text(candidate, c.notation), c.text);
}

// On four axes a plane gains i = -(h + k), so (1 0 0) becomes (1 0 -1 0). The residual is given to
// three significant digits without trailing zeros: 0.25 stays, 0.123456789012 becomes 0.123.
INSTANTIATE_TEST_SUITE_P(
    Values, Candidate_Text,
    ::testing::Values(Candidate_Case{"Three", Index_Notation::three, 0.25,
                                     "[0 0 1]  (1 0 0) (-1 1 0)   residual 0.25"},
                      Candidate_Case{"FourOnHexagonalAxes", Index_Notation::four, 0.25,
                                     "[0 0 0 1]  (1 0 -1 0) (-1 1 0 0)   residual 0.25"},
                      Candidate_Case{"RawResidualRounded", Index_Notation::three, 0.123456789012,
                                     "[0 0 1]  (1 0 0) (-1 1 0)   residual 0.123"},
                      Candidate_Case{"SmallResidual", Index_Notation::three, 4.56789e-05,
                                     "[0 0 1]  (1 0 0) (-1 1 0)   residual 4.57e-05"}),
    test::Row_Name());

TEST(Index_Dialog, StatusCountsTheCandidatesInSingularAndPlural) {
  EXPECT_EQ(candidates_found_text(0), "No zone fits within the tolerances");
  EXPECT_EQ(candidates_found_text(1), "1 candidate");
  EXPECT_EQ(candidates_found_text(2), "2 candidates, best first");
}

TEST(Index_Dialog, ListsTheCandidatesInTheNotationGiven) {
  Recorded_Search recorded;
  Index_Dialog dialog(nullptr, recorded.function(), {}, Index_Notation::four);
  type(dialog, "r1", "10.87");
  type(dialog, "r2", "12.55");
  type(dialog, "angle_12", "54.7");
  dialog.search();
  const auto* list = dialog.findChild<QListWidget*>("candidate_list");
  ASSERT_EQ(list->count(), 2);
  // The direction [0 1 1] becomes (2u - v)/3, (2v - u)/3, their negative sum and w, that is -1/3,
  // 2/3, -1/3, 1, cleared of fractions to [-1 2 -1 3]. The planes only gain their third index: (1
  // -1 1) becomes (1 -1 0 1).
  EXPECT_EQ(list->item(0)->text(), "[-1 2 -1 3]  (1 -1 0 1) (2 0 -2 0)   residual 0.25");
}

TEST(Index_Dialog, PickedPositionsShowInHundredthsOfAMillimetre) {
  Recorded_Search recorded;
  Index_Dialog dialog(nullptr, recorded.function(),
                      {{10.123456789012345, -4.5}, {0.004999999, 7.0}});
  const char* const names[] = {"x1", "y1", "x2", "y2", "x3", "y3"};
  // Two picked positions fill the first two pairs and leave the third empty. 0.004999999 lies just
  // under half a hundredth and shows as 0.00.
  const char* const shown[] = {"10.12", "-4.50", "0.00", "7.00", "", ""};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(dialog.findChild<QLineEdit*>(names[i])->text(), shown[i]) << names[i];
  }
}

TEST(Index_Dialog, EnterInAnEntrySearchesAndKeepsTheDialogOpen) {
  Recorded_Search recorded;
  Index_Dialog dialog(nullptr, recorded.function());
  dialog.show();
  // Key handling depends on focus, so the test waits until the dialog is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  type(dialog, "r1", "10.87");
  type(dialog, "r2", "12.55");
  type(dialog, "angle_12", "54.7");
  auto* entry = dialog.findChild<QLineEdit*>("angle_12");
  entry->setFocus();
  QTest::keyClick(entry, Qt::Key_Return);
  ASSERT_EQ(recorded.spots.size(), 1U);
  EXPECT_EQ(recorded.spots[0].radii, (std::vector<double>{10.87, 12.55}));
  EXPECT_TRUE(dialog.isVisible());
  // A result of 0 means that the dialog was not accepted.
  EXPECT_EQ(dialog.result(), 0);
  // With candidates listed, Enter searches again rather than accepting the one selected.
  QTest::keyClick(entry, Qt::Key_Return);
  EXPECT_EQ(recorded.spots.size(), 2U);
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace orlenta
