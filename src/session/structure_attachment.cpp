/*
 * Keeps an opened structure and the form's record in step. Attaching writes the structure's codes
 * and cell into the state and remembers the codes. Afterwards follow_codes drops the structure
 * once the codes differ, and structure_for makes the same comparison without changing anything.
 * The remaining functions build display texts.
 */
#include "session/structure_attachment.h"

#include <array>
#include <cstddef>
#include <utility>

#include "crystal/crystal_catalogue.h"

namespace orlenta {

namespace {

// A constant fixed by the rules takes the rule's whole degrees and ignores the structure's value;
// without rules, or for a constant that is not fixed, the structure's value is kept as a floating
// number.
Number constant_value(const std::optional<Cell_Rules>& rules, Cell_Constant constant,
                      double value) {
  if (rules) {
    const Constant_Rule& rule = rules->rules[static_cast<std::size_t>(constant)];
    if (rule.kind == Constant_Rule::Kind::fixed) {
      return Number::whole(rule.fixed_degrees);
    }
  }
  return Number::floating(value);
}

}  // namespace

void attach_structure(Structure_Attachment& attachment, Parameter_State& state,
                      Crystal_Structure structure) {
  // The lattice is derived while the structure is still intact, since it is moved into the
  // attachment further down.
  const Structure_Lattice lattice = system_from_structure(structure);
  state.System_No = lattice.system_no;
  state.bravais = lattice.bravais;
  const std::optional<Cell_Rules> rules = cell_rules(lattice.system_no, lattice.bravais);
  // The index into this table is cast to Cell_Constant and also selects lattice.constants, so the
  // rows must keep the order a, b, c, alpha, beta, gamma.
  const std::array<std::pair<Number*, std::optional<Number>*>, cell_constant_count> fields{{
      {&state.a, &state.a_last},
      {&state.b, &state.b_last},
      {&state.c, &state.c_last},
      {&state.alpha, &state.alpha_last},
      {&state.beta, &state.beta_last},
      {&state.gamma, &state.gamma_last},
  }};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Number value = constant_value(rules, static_cast<Cell_Constant>(i), lattice.constants[i]);
    *fields[i].first = value;
    *fields[i].second = value;
  }
  attachment.structure = std::move(structure);
  attachment.system_no = lattice.system_no;
  attachment.bravais = lattice.bravais;
  attachment.detached_because.clear();
}

void follow_codes(Structure_Attachment& attachment, const Parameter_State& state) {
  if (!attachment.structure) {
    return;
  }
  // The system is compared first, so when both codes changed the reason names the system.
  if (state.System_No != attachment.system_no) {
    attachment.detached_because = "lattice system changed";
  } else if (state.bravais != attachment.bravais) {
    attachment.detached_because = "lattice changed";
  } else {
    return;
  }
  // Setting the codes back later does not bring the structure back; it has to be attached again.
  attachment.structure.reset();
}

const Crystal_Structure* structure_for(const Structure_Attachment& attachment,
                                       const Parameter_State& state) {
  // Compares the codes itself, so a state changed before follow_codes has run already gets no
  // structure.
  if (!attachment.structure || state.System_No != attachment.system_no ||
      state.bravais != attachment.bravais) {
    return nullptr;
  }
  // Points into the attachment, so the pointer is valid only until the structure is detached or
  // replaced.
  return &*attachment.structure;
}

std::string structure_summary(const Crystal_Structure& structure) {
  // A structure the file does not name is called by its formula, said once.
  if (structure.name == structure.formula) {
    return structure_header(structure);
  }
  return structure.name + ", " + structure_header(structure);
}

std::string structure_warning_text(const Crystal_Structure& structure) {
  std::string text;
  for (const std::string& warning : structure.warnings) {
    // The empty text marks the first warning: it gets the heading, later ones a semicolon.
    text += (text.empty() ? "read with warnings: " : "; ") + warning;
  }
  return text;
}

std::string structure_header(const Crystal_Structure& structure) {
  std::string group = structure.space_group.symbol;
  // A number of zero or less is left out, and the symbol then stands alone.
  if (structure.space_group.number > 0) {
    group += " (" + std::to_string(structure.space_group.number) + ")";
  }
  return structure.formula + ", " + group;
}

}  // namespace orlenta
