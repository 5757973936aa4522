#pragma once

#include <QWidget>

#include "dialogs.h"
#include "diffraction_result.h"
#include "figure.h"
#include "parameter_state.h"

namespace orlenta {

// Runs one output window: builds it from the state and the result of the pass, runs its event
// loop until ReTry (RetryFlag = 1), QUIT or the close request (RetryFlag = 0), and returns once
// the window is gone.
void run_output_window(Parameter_State& state, const Diffraction_Result& result, Dialogs& dialogs);

}  // namespace orlenta
