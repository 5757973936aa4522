// The unit cell and the cell of the input form's record, for the files that name them here.
#pragma once

#include "control/parameter_state.h"
#include "control/unit_cell.h"
