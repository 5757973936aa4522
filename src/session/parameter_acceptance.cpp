/*
 * Reads the form's entries into the parameter state one after another and ends at the first that
 * does not convert or breaks a rule. The lattice constants come first, in the catalogue's order,
 * with fixed and tied ones filled in without reading; the beam, voltage, camera constant,
 * deviation and order follow. A value is stored in its field and its `_last` copy before its rule
 * is tested, so a refusal by a rule leaves the new value in the state, along with those accepted
 * before it. A default-made outcome means acceptance.
 */
#include "session/parameter_acceptance.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/number_text.h"
#include "base/text_to_number.h"
#include "crystal/crystal_catalogue.h"
#include "physics/request_rules.h"

namespace orlenta {

namespace {

// Looked up by the numeric value of Entry, so the order here must follow that enum; the same holds
// for field_names below.
constexpr std::array<std::string_view, 13> widget_names = {
    "a_in",       "b_in",          "c_in",          "alpha_in",      "beta_in",
    "gamma_in",   "incident_h_in", "incident_k_in", "incident_l_in", "accvolt_in",
    "cameraC_in", "spotD_in",      "order_in",
};

// The state field each entry is stored in.
constexpr std::array<std::string_view, 13> field_names = {
    "a",          "b",          "c",       "alpha",   "beta",  "gamma",     "incident_h",
    "incident_k", "incident_l", "accvolt", "cameraC", "spotD", "hkl_order",
};

std::string_view field_name(Entry entry) {
  return field_names[static_cast<std::size_t>(entry)];
}

std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result.append(1, '"').append(text).append(1, '"');
  return result;
}

// For a value that was typed as a number but cannot be taken. The text field stays empty, as the
// reason already quotes the value.
Acceptance_Outcome refused(Entry entry, std::string reason) {
  return {Acceptance_Outcome::Kind::Refused, entry, {}, std::move(reason)};
}

// For an entry that is missing or holds no number; the text goes back as it was typed.
Acceptance_Outcome stopped(Entry entry, std::string text, std::string reason) {
  return {Acceptance_Outcome::Kind::Stopped, entry, std::move(text), std::move(reason)};
}

// How the reasons name the numbers of a conversion.
struct Number_Kind {
  std::string_view name;   // what a text that does not convert is not
  std::string_view range;  // the type whose range an out-of-range text exceeds
};

constexpr Number_Kind floating_kind{"a number", "a double"};
constexpr Number_Kind whole_kind{"a whole number", "a 64-bit whole number"};

// Reads and converts an entry: the value, or the outcome that ends the press there.
template <typename Value, typename Conversion>
std::variant<Value, Acceptance_Outcome> read_entry(const Entry_Reader& read, Entry entry,
                                                   Conversion convert, const Number_Kind& kind) {
  const std::string widget(entry_widget_name(entry));
  const std::optional<std::string> text = read(entry);
  // No text at all means that the form lacks the entry. An empty text is a different case and goes
  // on to the conversion.
  if (!text) {
    return stopped(entry, {}, "the form has no entry " + widget);
  }
  const auto conversion = convert(*text);
  switch (conversion.status) {
    case Conversion_Status::Converted:
      return conversion.value;
    case Conversion_Status::Out_Of_Range:
      return refused(entry, widget + " holds " + quoted(*text) +
                                ", which lies beyond the range of " + std::string(kind.range));
    // Leaves the switch instead of returning, so that the return below ends the function for any
    // status without a return of its own.
    case Conversion_Status::Not_A_Number:
      break;
  }
  return stopped(entry, *text,
                 widget + " holds " + quoted(*text) + ", which is not " + std::string(kind.name));
}

// Reads a floating entry and stores it, as a floating number, in the field and its copy.
template <typename Last>
std::optional<Acceptance_Outcome> read_floating(const Entry_Reader& read, Entry entry,
                                                Number& field, Last& last) {
  auto result = read_entry<double>(read, entry, convert_floating, floating_kind);
  // A failed read returns before the assignments, so the field and its copy keep their earlier
  // values.
  if (auto* outcome = std::get_if<Acceptance_Outcome>(&result)) {
    return *outcome;
  }
  field = Number::floating(std::get<double>(result));
  last = field;
  return std::nullopt;
}

// The counterpart for the beam indices and the order, whose fields are plain Whole values. Here
// too a failed read changes neither the field nor its copy.
std::optional<Acceptance_Outcome> read_whole(const Entry_Reader& read, Entry entry, Whole& field,
                                             Whole& last) {
  auto result = read_entry<Whole>(read, entry, convert_whole, whole_kind);
  if (auto* outcome = std::get_if<Acceptance_Outcome>(&result)) {
    return *outcome;
  }
  field = std::get<Whole>(result);
  last = field;
  return std::nullopt;
}

// The state fields of the lattice constants a..gamma, and their copies.
struct Constant_Fields {
  // Pointers to members name a field without naming a state, so one constant table serves every
  // Parameter_State.
  Number Parameter_State::*value;
  std::optional<Number> Parameter_State::*last;
};

// Looked up by the numeric value of Cell_Constant: the rows must follow the order of that enum, or
// a constant would be stored in another's field.
constexpr std::array<Constant_Fields, cell_constant_count> constant_fields{{
    {&Parameter_State::a, &Parameter_State::a_last},
    {&Parameter_State::b, &Parameter_State::b_last},
    {&Parameter_State::c, &Parameter_State::c_last},
    {&Parameter_State::alpha, &Parameter_State::alpha_last},
    {&Parameter_State::beta, &Parameter_State::beta_last},
    {&Parameter_State::gamma, &Parameter_State::gamma_last},
}};

const Constant_Fields& fields_of(Cell_Constant constant) {
  return constant_fields[static_cast<std::size_t>(constant)];
}

std::optional<Number>& constant_last(Parameter_State& state, Cell_Constant constant) {
  return state.*fields_of(constant).last;
}

// Keeps the field and its copy equal for constants that are not read from the form. The value is
// copied, so a tied constant does not follow later changes of its source.
void store_constant(Parameter_State& state, Cell_Constant constant, const Number& value) {
  lattice_constant(state, constant) = value;
  constant_last(state, constant) = value;
}

// The steps of phase A: the catalogue's rules in the order they are applied, or no steps for
// the trigonal system with a lattice code that is neither of its settings (nothing is read).
struct Lattice_Row {
  std::vector<std::pair<Cell_Constant, Constant_Rule>> steps;
  bool rhombohedral = false;  // the one free angle must besides differ from 90 degrees
};

Lattice_Row lattice_row(Whole system_no, Whole bravais) {
  const std::optional<Cell_Rules> rules = cell_rules(system_no, bravais);
  // The empty row makes accept_lattice_constants read and test nothing and still report
  // acceptance, so the constants in the state stay as they are.
  if (!rules) {
    return {};
  }
  Lattice_Row row;
  row.rhombohedral = rules->rhombohedral;
  for (const Cell_Constant constant : rules->order) {
    // The order gives the sequence of the steps, while the rule itself is looked up by the
    // constant, not by its place in that sequence.
    row.steps.emplace_back(constant, rules->rules[static_cast<std::size_t>(constant)]);
  }
  return row;
}

std::string named_value(std::string_view name, const Number& value) {
  return std::string(name) + " = " + field_text(value);
}

// The words of a broken rule of a cell constant: "a = 0.0 nm must be greater than 0".
std::string constant_rule_text(const Parameter_State& state, const Rule_Break& broken) {
  const std::string named =
      named_value(constant_name(broken.constant), lattice_constant(state, broken.constant));
  switch (broken.rule) {
    case Request_Rule::length_positive:
      return named + " nm must be greater than 0";
    case Request_Rule::angle_range:
      return named + " must lie strictly between " + whole_to_text(min_angle_degrees) + " and " +
             whole_to_text(max_angle_degrees) + " degrees";
    // Angles that form no cell do not come here, as test_lattice_row words that break itself.
    default:
      return named + " must be a finite number";
  }
}

// The row's test by the cell rules: every length positive, every angle strictly between 0 and
// 180 degrees, the rhombohedral angle not 90; then whether the angles admit a cell at all. The
// fixed and tied constants meet the first two whenever the typed ones do. A row without steps
// has read nothing and tests nothing.
std::optional<Acceptance_Outcome> test_lattice_row(const Parameter_State& state,
                                                   const Lattice_Row& row) {
  if (row.steps.empty()) {
    return std::nullopt;
  }
  const std::optional<Rule_Break> broken = check_cell(cell_of(state));
  // A break of angles_form_cell concerns the three angles together, so it is held back here and
  // reported last, with all three values.
  if (broken && broken->rule != Request_Rule::angles_form_cell) {
    return refused(entry_of(broken->constant), constant_rule_text(state, *broken));
  }
  // An angle of 90 lies within the allowed range and forms a cell, so check_cell alone would not
  // refuse it. The comparison is exact: 89.999 passes.
  if (row.rhombohedral && state.alpha.value() == right_angle_degrees) {
    return refused(Entry::alpha, named_value("alpha", state.alpha) + " must differ from " +
                                     whole_to_text(right_angle_degrees) +
                                     " degrees in the rhombohedral setting");
  }
  // Angles can each be in range and still not close: with 30, 30 and 90 the largest exceeds the
  // sum of the other two. The outcome needs one entry to point at, and alpha stands for the three.
  if (broken) {
    return refused(Entry::alpha, "the angles " + named_value("alpha", state.alpha) + ", " +
                                     named_value("beta", state.beta) + ", " +
                                     named_value("gamma", state.gamma) + " admit no cell");
  }
  return std::nullopt;
}

// The words of a broken rule of the beam, voltage, camera constant, deviation or order.
std::string field_rule_text(const Parameter_State& state, const Rule_Break& broken) {
  switch (broken.rule) {
    case Request_Rule::beam_direction:
      return "incident beam direction [0 0 0] must have an index other than 0";
    case Request_Rule::voltage_positive:
      return named_value(field_name(Entry::accvolt), state.accvolt) + " kV must be greater than 0";
    case Request_Rule::camera_positive:
      return named_value(field_name(Entry::cameraC), state.cameraC) + " m must be greater than 0";
    case Request_Rule::deviation_range:
      return named_value(field_name(Entry::spotD), state.spotD) + " % must lie between " +
             whole_to_text(min_deviation_percent) + " and " + whole_to_text(max_deviation_percent);
    // The order is a Whole and not a Number, so its text is put together here without named_value.
    case Request_Rule::order_range:
      return std::string(field_name(Entry::order)) + " = " + whole_to_text(state.hkl_order) +
             " must lie between " + whole_to_text(min_order) + " and " + whole_to_text(max_order);
    default:
      return "the value must be a finite number";
  }
}

// The outcome of a group's rules: refused at `entry` when they break.
std::optional<Acceptance_Outcome> test_field(const Parameter_State& state, Entry entry,
                                             const std::optional<Rule_Break>& broken) {
  // The wording takes the value from the state, so the caller must have stored it there before
  // testing its rule.
  if (!broken) {
    return std::nullopt;
  }
  return refused(entry, field_rule_text(state, *broken));
}

}  // namespace

std::string_view entry_widget_name(Entry entry) {
  return widget_names[static_cast<std::size_t>(entry)];
}

Acceptance_Outcome accept_lattice_constants(Parameter_State& state, const Entry_Reader& read) {
  // This refusal concerns the chosen system and no typed entry, so the outcome names none. It
  // comes before any read and leaves the state untouched.
  if (!find_system(state.System_No)) {
    return {Acceptance_Outcome::Kind::Refused,
            std::nullopt,
            {},
            "no lattice system has the code " + whole_to_text(state.System_No)};
  }
  const Lattice_Row row = lattice_row(state.System_No, state.bravais);
  // The tests wait until all steps are done, because the cell check takes the constants together.
  // When a read fails midway, the constants of earlier steps are already changed and those of
  // later steps are not.
  for (const auto& [target, rule] : row.steps) {
    switch (rule.kind) {
      case Constant_Rule::Kind::free:
        // Only a free constant is read from the form, so what the entries of fixed and tied ones
        // hold has no effect.
        if (auto outcome = read_floating(read, entry_of(target), lattice_constant(state, target),
                                         constant_last(state, target))) {
          return *outcome;
        }
        break;
      case Constant_Rule::Kind::fixed:
        // Overwrites whatever the state held, so that an angle typed for another system does not
        // linger.
        store_constant(state, target, Number::whole(rule.fixed_degrees));
        break;
      case Constant_Rule::Kind::tied:
        // Copies the source as it stands at this moment, so the source's own step must come
        // earlier in the row. With b tied to a and a just typed as 0.4, b becomes 0.4 and b_in is
        // not read.
        store_constant(state, target, lattice_constant(state, rule.source));
        break;
    }
  }
  if (auto outcome = test_lattice_row(state, row)) {
    return *outcome;
  }
  return {};
}

Acceptance_Outcome accept_common_fields(Parameter_State& state, const Entry_Reader& read) {
  // The three indices are read before any is tested, because a zero is wrong only when all are
  // zero: [0 0 1] is a direction, [0 0 0] is not.
  if (auto outcome = read_whole(read, Entry::incident_h, state.incident_h, state.incident_h_last)) {
    return *outcome;
  }
  if (auto outcome = read_whole(read, Entry::incident_k, state.incident_k, state.incident_k_last)) {
    return *outcome;
  }
  if (auto outcome = read_whole(read, Entry::incident_l, state.incident_l, state.incident_l_last)) {
    return *outcome;
  }
  // The rule belongs to the three indices together; the refusal points at the first of them.
  if (auto outcome = test_field(
          state, Entry::incident_h,
          check_beam_direction({state.incident_h, state.incident_k, state.incident_l}))) {
    return *outcome;
  }

  // From here each value is read, stored and tested before the next is read. A refused voltage
  // therefore leaves the camera constant, the deviation and the order in the state as they were.
  if (auto outcome = read_floating(read, Entry::accvolt, state.accvolt, state.accvolt_last)) {
    return *outcome;
  }
  if (auto outcome = test_field(state, Entry::accvolt, check_voltage(state.accvolt.value()))) {
    return *outcome;
  }

  if (auto outcome = read_floating(read, Entry::cameraC, state.cameraC, state.cameraC_last)) {
    return *outcome;
  }
  if (auto outcome =
          test_field(state, Entry::cameraC, check_camera_length(state.cameraC.value()))) {
    return *outcome;
  }

  if (auto outcome = read_floating(read, Entry::spotD, state.spotD, state.spotD_last)) {
    return *outcome;
  }
  if (auto outcome =
          test_field(state, Entry::spotD, check_deviation_percent(state.spotD.value()))) {
    return *outcome;
  }

  // The last entry: once its rule holds, all the common fields and their copies carry the values
  // of the form.
  if (auto outcome = read_whole(read, Entry::order, state.hkl_order, state.hkl_order_last)) {
    return *outcome;
  }
  if (auto outcome = test_field(state, Entry::order, check_order(state.hkl_order))) {
    return *outcome;
  }
  return {};
}

Acceptance_Outcome accept_parameters(Parameter_State& state, const Entry_Reader& read) {
  Acceptance_Outcome outcome = accept_lattice_constants(state, read);
  // When the lattice constants are not accepted, none of the common entries is read and their
  // fields stay unchanged.
  if (outcome.kind != Acceptance_Outcome::Kind::Accepted) {
    return outcome;
  }
  return accept_common_fields(state, read);
}

// Gives the field itself, not a copy. Writing through it leaves the `_last` copy behind, so a
// caller that changes a constant must set both, as store_constant does.
Number& lattice_constant(Parameter_State& state, Cell_Constant constant) {
  return state.*fields_of(constant).value;
}

// The overload for code that only reads the state, such as the wording of a broken rule.
const Number& lattice_constant(const Parameter_State& state, Cell_Constant constant) {
  return state.*fields_of(constant).value;
}

}  // namespace orlenta
