/*
 * Checks the values of a request against their ranges and reports the first rule broken, or
 * nothing. Each group has its own function, and check_request runs them in the order of
 * Request_Rule, stopping at the first fault. Range tests are mostly written as a negated "holds",
 * so that NaN fails them too. The deviation is the one value with two entrances: typed as a
 * percentage, or held in the request as a fraction.
 */
#include "physics/request_rules.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "base/units.h"
#include "crystal/cell_admission.h"

namespace orlenta {

namespace {

constexpr std::array<Cell_Constant, 3> lengths{Cell_Constant::a, Cell_Constant::b,
                                               Cell_Constant::c};
constexpr std::array<Cell_Constant, 3> angles{Cell_Constant::alpha, Cell_Constant::beta,
                                              Cell_Constant::gamma};

// The enumerator serves as the index, so this list must keep the order of Cell_Constant.
double constant_of(const Unit_Cell& cell, Cell_Constant constant) {
  const std::array<double, cell_constant_count> values{cell.a,     cell.b,    cell.c,
                                                       cell.alpha, cell.beta, cell.gamma};
  return values[static_cast<std::size_t>(constant)];
}

// The first of `constants` whose value fails `holds`.
template <typename Test>
std::optional<Rule_Break> first_break(const Unit_Cell& cell,
                                      const std::array<Cell_Constant, 3>& constants,
                                      Request_Rule rule, Test holds) {
  // One rule is tried on all three constants before the next rule starts: with a = -1 and c = NaN,
  // check_cell reports length_finite for c, not length_positive for a.
  for (const Cell_Constant constant : constants) {
    if (!holds(constant_of(cell, constant))) {
      return Rule_Break{rule, constant};
    }
  }
  return std::nullopt;
}

// For rules outside the cell the constant means nothing; fixing it at a keeps two breaks of the
// same rule equal.
std::optional<Rule_Break> broken(Request_Rule rule) {
  return Rule_Break{rule, Cell_Constant::a};
}

// std::isfinite is overloaded, so its bare name could not be deduced as the Test argument of
// first_break.
bool is_finite(double value) {
  return std::isfinite(value);
}

// A value that must be finite, then above 0.
std::optional<Rule_Break> check_positive(double value, Request_Rule finite, Request_Rule positive) {
  if (!std::isfinite(value)) {
    return broken(finite);
  }
  if (!(value > 0)) {
    return broken(positive);
  }
  return std::nullopt;
}

// Does not test finiteness itself: NaN and infinity come out as deviation_range, so callers that
// want deviation_finite must test first.
std::optional<Rule_Break> check_deviation_range(double percent) {
  if (!(percent >= min_deviation_percent && percent <= max_deviation_percent)) {
    return broken(Request_Rule::deviation_range);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Rule_Break> check_cell(const Unit_Cell& cell) {
  if (auto fault = first_break(cell, lengths, Request_Rule::length_finite, is_finite)) {
    return fault;
  }
  if (auto fault = first_break(cell, lengths, Request_Rule::length_positive,
                               [](double length) { return length > 0; })) {
    return fault;
  }
  if (auto fault = first_break(cell, angles, Request_Rule::angle_finite, is_finite)) {
    return fault;
  }
  if (auto fault = first_break(cell, angles, Request_Rule::angle_range, [](double angle) {
        return angle > min_angle_degrees && angle < max_angle_degrees;
      })) {
    return fault;
  }
  if (!angles_admit_cell(cell.alpha, cell.beta, cell.gamma)) {
    // The three angles fail together, so alpha stands for them all.
    return Rule_Break{Request_Rule::angles_form_cell, Cell_Constant::alpha};
  }
  return std::nullopt;
}

std::optional<Rule_Break> check_beam_direction(const Beam_Direction& zone) {
  if (zone.h == 0 && zone.k == 0 && zone.l == 0) {
    return broken(Request_Rule::beam_direction);
  }
  return std::nullopt;
}

std::optional<Rule_Break> check_voltage(double voltage_kv) {
  return check_positive(voltage_kv, Request_Rule::voltage_finite, Request_Rule::voltage_positive);
}

std::optional<Rule_Break> check_camera_length(double camera_length_m) {
  return check_positive(camera_length_m, Request_Rule::camera_finite,
                        Request_Rule::camera_positive);
}

std::optional<Rule_Break> check_deviation_percent(double percent) {
  if (!std::isfinite(percent)) {
    return broken(Request_Rule::deviation_finite);
  }
  return check_deviation_range(percent);
}

std::optional<Rule_Break> check_order(Whole order) {
  if (order < min_order || order > max_order) {
    return broken(Request_Rule::order_range);
  }
  return std::nullopt;
}

std::optional<Rule_Break> check_tilt(const Crystal_Tilt& tilt) {
  for (const double angle : {tilt.x_deg, tilt.y_deg}) {
    // NaN and infinity fail this comparison as well, which is why tilts need no separate finite
    // rule.
    if (!(std::fabs(angle) <= largest_crystal_tilt_deg)) {
      return broken(Request_Rule::tilt_range);
    }
  }
  return std::nullopt;
}

std::optional<Rule_Break> check_request(const Pattern_Request& request) {
  if (auto fault = check_cell(request.cell)) {
    return fault;
  }
  if (auto fault = check_beam_direction(request.zone)) {
    return fault;
  }
  if (auto fault = check_voltage(request.voltage_kv)) {
    return fault;
  }
  if (auto fault = check_camera_length(request.camera_length_m)) {
    return fault;
  }
  // A fraction so large that its percentage overflows is out of range, not infinite.
  if (!std::isfinite(request.deviation)) {
    return broken(Request_Rule::deviation_finite);
  }
  // A fraction of 0.1 is tested as 10 percent. 1e307 becomes infinity and breaks deviation_range,
  // where check_deviation_percent would call it not finite.
  if (auto fault = check_deviation_range(request.deviation * percent_per_fraction)) {
    return fault;
  }
  if (auto fault = check_order(request.order)) {
    return fault;
  }
  return check_tilt(request.tilt);
}

}  // namespace orlenta
