// The passes of the program: input window, computation and output window while RetryFlag is 1.
#pragma once

#include <QString>
#include <optional>

#include "output/zone_dialogs.h"
#include "session/parameter_state.h"
#include "session/structure_attachment.h"
#include "widgets/dialogs.h"

namespace orlenta {

// The passes of the program: while RetryFlag is 1, the input window, name setting, the
// computation and the output window, one event loop per window. A structure opened in an input
// window stays in `attachment` from pass to pass while the codes are the ones it set; the first
// input window opens `first_cif` when one is given. The first output window shows the recorded
// pattern at `image` when one is given; a recorded pattern shown when a window closes, with its
// calibration, is shown by the next one. The output windows open the Index dialog through
// `zone_dialogs`, every other dialog through `dialogs`.
void run_retry_loop(Parameter_State& state, Dialogs& dialogs, Zone_Dialogs& zone_dialogs,
                    Structure_Attachment& attachment,
                    const std::optional<QString>& first_cif = std::nullopt,
                    const std::optional<QString>& image = std::nullopt);

// The same with an attachment of the loop's own.
void run_retry_loop(Parameter_State& state, Dialogs& dialogs, Zone_Dialogs& zone_dialogs);

}  // namespace orlenta
