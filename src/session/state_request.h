// The request of the input form's record: the one place its units turn into the request's.
#pragma once

#include "physics/pattern_request.h"
#include "session/parameter_state.h"

namespace orlenta {

// The request the state holds. spotD is read as the percentage the form stores and divided by
// 100, as every pass of the form does, whether or not it was typed anew.
Pattern_Request request_from_state(const Parameter_State& state);

}  // namespace orlenta
