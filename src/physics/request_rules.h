// The range rules a pattern request must meet, stated once for RUN and for the computation.
#pragma once

#include <optional>

#include "crystal/crystal_catalogue.h"
#include "physics/pattern_request.h"

namespace orlenta {

// The rules in the order they are applied.
enum class Request_Rule {
  length_finite,     // every cell length a finite number
  length_positive,   // every cell length above 0
  angle_finite,      // every cell angle a finite number
  angle_range,       // every cell angle strictly between min and max_angle_degrees
  angles_form_cell,  // the three angles admit a cell (see angles_admit_cell)
  beam_direction,    // the beam direction is not [0 0 0]
  voltage_finite,
  voltage_positive,
  camera_finite,
  camera_positive,
  deviation_finite,
  deviation_range,  // min to max_deviation_percent, both included
  order_range,      // min to max_order, both included
  tilt_range,       // both crystal tilts finite and within largest_crystal_tilt_deg
};

// A broken rule; for the length and angle rules, the first constant that breaks it (a..gamma).
struct Rule_Break {
  Request_Rule rule = Request_Rule::length_finite;
  Cell_Constant constant = Cell_Constant::a;
  friend bool operator==(const Rule_Break&, const Rule_Break&) = default;
};

// Each group of rules on its own, for a form that reads the values group by group.
std::optional<Rule_Break> check_cell(const Unit_Cell& cell);
std::optional<Rule_Break> check_beam_direction(const Beam_Direction& zone);
std::optional<Rule_Break> check_voltage(double voltage_kv);
std::optional<Rule_Break> check_camera_length(double camera_length_m);
// The deviation as a percentage, as it is typed.
std::optional<Rule_Break> check_deviation_percent(double percent);
std::optional<Rule_Break> check_order(Whole order);
std::optional<Rule_Break> check_tilt(const Crystal_Tilt& tilt);

// The first rule `request` breaks, group by group in the order above; nothing when it admits a
// pattern. The deviation fraction f is held to the percent range as f * 100, which keeps
// exactly the fractions in 0 to 1.
std::optional<Rule_Break> check_request(const Pattern_Request& request);

}  // namespace orlenta
