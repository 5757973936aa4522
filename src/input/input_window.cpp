#include "input_window.h"

namespace orlenta {

void run_input_window(Parameter_State&, Dialogs&) {}

}  // namespace orlenta
