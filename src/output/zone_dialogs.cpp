/*
 * Forwards the request unchanged to run_index_dialog and returns its answer, keeping no state of
 * its own.
 */
#include "output/zone_dialogs.h"

#include "output/index_dialog.h"

namespace orlenta {

std::optional<Zone_Candidate> Modal_Zone_Dialogs::ask_zone(
    QWidget* parent, const Zone_Search& search, const std::vector<Screen_Position>& selected,
    Index_Notation notation) {
  return run_index_dialog(parent, search, selected, notation);
}

}  // namespace orlenta
