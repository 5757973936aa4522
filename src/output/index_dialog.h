// The Index dialog: measured spots in, zone candidates listed, one chosen.
#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <vector>

#include "indexing/zone_identification.h"
#include "output/zone_dialogs.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orlenta {

// The Index dialog: entries for the measured spots, as R1, R2 (, R3) in mm with the angles
// between them in degrees, or as positions x, y in mm relative to the direct beam; the R and
// angle tolerances; Search (also Enter in an entry), which lists the candidates (zone, indices of
// the spots, residual), best first; Show, which accepts the one selected.
class Index_Dialog : public QDialog {
  Q_OBJECT

 public:
  // `selected` fills the position entries (mm relative to the direct beam), at most three; the
  // candidates are written in `notation`.
  Index_Dialog(QWidget* parent, Zone_Search search,
               const std::vector<Screen_Position>& selected = {},
               Index_Notation notation = Index_Notation::three);

  // Reads the entries and runs the search; the list shows the candidates, or the status line
  // tells what is wrong with the entries.
  void search();

  const std::vector<Zone_Candidate>& candidates() const { return candidates_; }
  // The candidate selected in the list, if any.
  std::optional<Zone_Candidate> chosen() const;

 private:
  Zone_Search search_;
  Index_Notation notation_ = Index_Notation::three;
  std::array<QLineEdit*, 3> radius_entries_{};    // R1, R2, R3, mm
  std::array<QLineEdit*, 3> angle_entries_{};     // 1-2, 1-3, 2-3, degrees
  std::array<QLineEdit*, 6> position_entries_{};  // x1, y1, x2, y2, x3, y3, mm
  QLineEdit* radius_tolerance_ = nullptr;         // percent
  QLineEdit* angle_tolerance_ = nullptr;          // degrees
  QListWidget* list_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* show_button_ = nullptr;
  std::vector<Zone_Candidate> candidates_;
};

// One line of the candidate list: "[u v w]  (h k l) (h k l)   residual r", the residual to three
// significant digits; on hexagonal axes in four indices.
QString candidate_text(const Zone_Candidate& candidate,
                       Index_Notation notation = Index_Notation::three);

// The status line after a search that found `count` candidates.
QString candidates_found_text(std::size_t count);

// The Index dialog run modally over `parent`: the candidate chosen, or nothing when cancelled.
// Modal_Zone_Dialogs open it for ask_zone.
std::optional<Zone_Candidate> run_index_dialog(QWidget* parent, const Zone_Search& search,
                                               const std::vector<Screen_Position>& selected,
                                               Index_Notation notation);

}  // namespace orlenta
