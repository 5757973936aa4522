// Acceptance of the typed entries on RUN: reads, stores and tests the parameters.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "crystal/crystal_catalogue.h"
#include "session/parameter_state.h"

namespace orlenta {

// The thirteen text entries that RUN may read.
enum class Entry {
  a,
  b,
  c,
  alpha,
  beta,
  gamma,
  incident_h,
  incident_k,
  incident_l,
  accvolt,
  cameraC,
  spotD,
  order,
};

// The entries a..gamma are the catalogue's lattice constants, in the same order.
constexpr Entry entry_of(Cell_Constant constant) {
  return static_cast<Entry>(constant);
}
constexpr Cell_Constant constant_of(Entry lattice_constant) {
  return static_cast<Cell_Constant>(lattice_constant);
}
static_assert(entry_of(Cell_Constant::gamma) == Entry::gamma);

// The widget name of an entry: "a_in", ..., "order_in".
std::string_view entry_widget_name(Entry entry);

// Reads the whole text of an entry of the form; nothing when the form lacks that entry
// (a form built for other codes, or a fixed value shown instead of an entry).
using Entry_Reader = std::function<std::optional<std::string>(Entry)>;

struct Acceptance_Outcome {
  enum class Kind {
    Accepted,  // every value read, stored and within range
    Refused,   // a test failed or a number is out of range: the user sees "Out of Range"
    Stopped,   // an entry is missing or its text does not convert: no box
  };
  Kind kind = Kind::Accepted;
  // Refused or Stopped: the entry at which the press ended; for a refused test, the entry whose
  // value broke the rule (incident_h for the beam direction, alpha for angles that admit no cell).
  // Nothing for a System_No that names no lattice system.
  std::optional<Entry> entry;
  // Stopped: the text that did not convert (empty when the entry is missing).
  std::string text;
  // Refused: the value and the rule broken, e.g. "a = 0.0 nm must be greater than 0";
  // Stopped: why the text was not taken.
  std::string reason;
};

// Phase A: reads, stores and tests the lattice constants that System_No (and, for the
// trigonal system, bravais) calls for; sets the fixed and tied constants. Refuses, without
// reading, a System_No that names no lattice system.
Acceptance_Outcome accept_lattice_constants(Parameter_State& state, const Entry_Reader& read);

// Phase B: the beam direction, voltage, camera constant, deviation and order, group by group.
Acceptance_Outcome accept_common_fields(Parameter_State& state, const Entry_Reader& read);

// Phases A then B; stops at the first outcome that is not Accepted.
Acceptance_Outcome accept_parameters(Parameter_State& state, const Entry_Reader& read);

// The state's field of a lattice constant.
Number& lattice_constant(Parameter_State& state, Cell_Constant constant);
const Number& lattice_constant(const Parameter_State& state, Cell_Constant constant);

}  // namespace orlenta
