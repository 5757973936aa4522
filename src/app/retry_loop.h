#pragma once

#include "control/parameter_state.h"
#include "widgets/dialogs.h"

namespace orlenta {

// The passes of the program: while RetryFlag is 1, the input window, name setting, the
// computation and the output window, one event loop per window.
void run_retry_loop(Parameter_State& state, Dialogs& dialogs);

}  // namespace orlenta
