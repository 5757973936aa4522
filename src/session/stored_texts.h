// Field-form texts of the value an entry is stored in and of its _last copy.
#pragma once

#include <string>

#include "session/parameter_acceptance.h"
#include "session/parameter_state.h"

namespace orlenta {

// The field-form texts of what an entry is stored in: the value, and its _last copy
// (empty while the copy is empty).
struct Stored_Texts {
  std::string value;
  std::string last;
};

Stored_Texts stored_texts(const Parameter_State& state, Entry entry);

}  // namespace orlenta
