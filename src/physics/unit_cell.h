// The unit cell and the cell of the input form's record, for the files that name them here.
#pragma once

#include "crystal/unit_cell.h"
#include "session/parameter_state.h"
