// The injectable Index dialog of the output window: the zone search it runs and the asking.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "base/result.h"
#include "indexing/index_text.h"
#include "indexing/measured_spots.h"
#include "indexing/zone_identification.h"

class QWidget;

namespace orlenta {

// The zone candidates of the crystal of a pass for measured spots, best first; a failure names
// the rule that the spots or tolerances break.
using Zone_Search = std::function<Result<std::vector<Zone_Candidate>>(
    const Measured_Spots& spots, const Indexing_Tolerances& tolerances)>;

// The Index dialog as the output window's handlers open it, beside the shared Dialogs. The
// program uses Modal_Zone_Dialogs; tests inject a fake that answers at once.
class Zone_Dialogs {
 public:
  virtual ~Zone_Dialogs() = default;

  // Asks for two or three measured spots and the tolerances, runs `search` on them and lists
  // the candidates. `selected` (positions relative to the direct beam, mm) fills the position
  // entries: the spots picked on the canvas; the candidates are written in `notation`. Returns
  // the candidate chosen, or nothing when the user cancels.
  virtual std::optional<Zone_Candidate> ask_zone(QWidget* parent, const Zone_Search& search,
                                                 const std::vector<Screen_Position>& selected,
                                                 Index_Notation notation) = 0;
};

// The Index dialog run modally over `parent`.
class Modal_Zone_Dialogs : public Zone_Dialogs {
 public:
  std::optional<Zone_Candidate> ask_zone(QWidget* parent, const Zone_Search& search,
                                         const std::vector<Screen_Position>& selected,
                                         Index_Notation notation) override;
};

}  // namespace orlenta
