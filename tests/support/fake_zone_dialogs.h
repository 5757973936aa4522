// An Index dialog that answers at once and records each request, for the output window tests.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "output/zone_dialogs.h"

namespace orlenta::test {

// The Index dialog: the spots and tolerances "typed" into it, searched, and the candidate at
// `zone_choice` of the result taken (nothing: the user cancels).
class Fake_Zone_Dialogs : public Zone_Dialogs {
 public:
  Measured_Spots typed_spots;
  Indexing_Tolerances typed_tolerances;
  std::optional<std::size_t> zone_choice;
  std::vector<Result<std::vector<Zone_Candidate>>> zone_searches;
  std::vector<std::vector<Screen_Position>> zone_selections;  // the spots picked on the canvas
  std::vector<Index_Notation> zone_notations;

  std::optional<Zone_Candidate> ask_zone(QWidget*, const Zone_Search& search,
                                         const std::vector<Screen_Position>& selected,
                                         Index_Notation notation) override {
    zone_selections.push_back(selected);
    zone_notations.push_back(notation);
    zone_searches.push_back(search(typed_spots, typed_tolerances));
    const auto& found = zone_searches.back();
    if (!zone_choice || !found || *zone_choice >= found.value().size()) {
      return std::nullopt;
    }
    return found.value()[*zone_choice];
  }
};

}  // namespace orlenta::test
