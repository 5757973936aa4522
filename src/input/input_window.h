#pragma once

#include "dialogs.h"
#include "parameter_state.h"

namespace orlenta {

// Runs one input window: builds it at stage 1 from the state, runs its event loop, and returns
// once the window is gone (destroyed by an accepted RUN, or closed by the user at any stage).
void run_input_window(Parameter_State& state, Dialogs& dialogs);

}  // namespace orlenta
