/*
 * Runs the program's passes, handing one state from the input window through the computation to
 * the output window. The loop ends only when a step leaves RetryFlag at something other than 1; if
 * it starts that way, no window opens.
 */
#include "app/retry_loop.h"

#include "input/input_window.h"
#include "output/output_window.h"
#include "session/name_setting.h"
#include "session/pattern_pass.h"
#include "session/state_computation.h"

namespace orlenta {

void run_retry_loop(Parameter_State& state, Dialogs& dialogs, Zone_Dialogs& zone_dialogs,
                    Structure_Attachment& attachment, const std::optional<QString>& first_cif,
                    const std::optional<QString>& image) {
  std::optional<QString> cif = first_cif;
  // An opened image and its calibration stay from pass to pass.
  std::optional<Kept_Image> kept;
  while (state.RetryFlag == 1) {
    run_input_window(state, dialogs, &attachment, cif);
    // Only the first input window opens the file; otherwise each retry would load it again.
    cif.reset();
    set_names(state);
    // Looked up anew in each pass, after the input window, which may have changed both the
    // attachment and the state.
    const Crystal_Structure* structure = structure_for(attachment, state);
    const Pass_Outcome pass = run_pass(state, structure, state.kikuchi == 1);
    run_output_window(state, pass, dialogs, zone_dialogs, structure, image, &kept);
  }
}

void run_retry_loop(Parameter_State& state, Dialogs& dialogs, Zone_Dialogs& zone_dialogs) {
  Structure_Attachment attachment;
  run_retry_loop(state, dialogs, zone_dialogs, attachment);
}

}  // namespace orlenta
