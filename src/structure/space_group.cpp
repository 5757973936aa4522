/*
 * Builds space groups from operation lists, triplets, Hall symbols and names, and brings them all
 * to one form: coset representatives plus centring translations, both in integer fractions of a
 * common denominator. Lists, triplets and Hall symbols outside gemmi's table pass through one
 * bounded closure, while names and tabulated Hall symbols take their operations from the table
 * row. Operations are compared by exact equality, which works only because translations are first
 * wrapped into the cell.
 */
#include "structure/space_group.h"

#include <algorithm>
#include <exception>

#include "structure/gemmi_group.h"
#include "structure/hall_grammar.h"
#include "structure/letter_case.h"
#include "structure/symmetry_triplet.h"

namespace orlenta {

// Coefficients pass between the two representations unscaled, which holds only while both use the
// same denominator.
static_assert(symmetry_denominator == gemmi::Op::DEN);

namespace {

Symmetry_Operation from_gemmi(const gemmi::Op& op) {
  return {op.rot, op.tran};
}

Symmetry_Operation identity_operation() {
  return from_gemmi(gemmi::Op::identity());
}

// Brings the translation into the range from 0 to below one cell, so that operations differing by
// whole cells compare equal.
Symmetry_Operation wrapped_operation(const Symmetry_Operation& op) {
  return from_gemmi(gemmi::Op{op.rotation, op.translation}.wrap());
}

// a b: x -> Ra (Rb x + tb) + ta, the translation wrapped into the cell.
Symmetry_Operation product(const Symmetry_Operation& a, const Symmetry_Operation& b) {
  Symmetry_Operation out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Both factors carry the denominator D, so the sums carry D squared and are divided by D once.
    // Squaring the screw -x,y+1/2,-z with D = 24 gives a y shift of 12 * 24 + 24 * 12 = 576, then
    // 24, a full cell, which wraps to 0: the identity.
    int shift = a.translation[i] * symmetry_denominator;
    for (std::size_t j = 0; j < 3; ++j) {
      int sum = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        sum += a.rotation[i][k] * b.rotation[k][j];
      }
      out.rotation[i][j] = sum / symmetry_denominator;
      shift += a.rotation[i][j] * b.translation[j];
    }
    out.translation[i] = shift / symmetry_denominator;
  }
  return wrapped_operation(out);
}

// Rotations of crystallographic groups, in any setting a file uses, have coefficients of
// magnitude 0, 1 or 2.
bool small_rotation(const Symmetry_Operation& op) {
  constexpr int max_coefficient = 2 * symmetry_denominator;
  return std::ranges::all_of(op.rotation, [](const std::array<int, 3>& row) {
    return std::ranges::all_of(row,
                               [](int r) { return r >= -max_coefficient && r <= max_coefficient; });
  });
}

// The group keeps the operations it was given; symbol, number and Hall symbol come from `row`,
// else from the table row with the same operations, if any.
Space_Group from_group_ops(const gemmi::GroupOps& ops, const gemmi::SpaceGroup* row) {
  Space_Group group;
  for (const gemmi::Op& op : ops.sym_ops) {
    group.coset.push_back(from_gemmi(op));
  }
  group.centring_translations = ops.cen_ops;
  const char letter = ops.find_centering();
  // Any other answer from gemmi, including none, is stored as '?'.
  group.centring = letter == 'P' || letter == 'A' || letter == 'B' || letter == 'C' ||
                           letter == 'I' || letter == 'F' || letter == 'R'
                       ? letter
                       : '?';
  // gemmi's R is the obverse rhombohedral centring on hexagonal axes.
  if (row == nullptr) {
    // Without a row the lookup goes by operations; if that finds nothing, symbol, number and Hall
    // symbol stay as Space_Group initialises them, and the operations still stand.
    row = gemmi::find_spacegroup_by_ops(ops);
  }
  if (row != nullptr) {
    group.symbol = row->xhm();
    group.number = row->number;
    group.hall = row->hall;
  }
  return group;
}

}  // namespace

// The result is not wrapped into the cell: -x,y+1/2,-z takes (0.1, 0.2, 0.3) to (-0.1, 0.7, -0.3).
std::array<double, 3> apply(const Symmetry_Operation& op, const std::array<double, 3>& fract) {
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i) {
    out[i] = (op.rotation[i][0] * fract[0] + op.rotation[i][1] * fract[1] +
              op.rotation[i][2] * fract[2] + op.translation[i]) /
             symmetry_denominator;
  }
  return out;
}

// The order is part of the contract: for each centring shift, the whole coset in turn. The
// structure factor model uses an atom's operation number as an index into this list.
std::vector<Symmetry_Operation> Space_Group::operations() const {
  std::vector<Symmetry_Operation> all;
  all.reserve(order());
  for (const auto& shift : centring_translations) {
    for (const Symmetry_Operation& op : coset) {
      gemmi::Op g{op.rotation, op.translation};
      all.push_back(from_gemmi(g.add_centering(shift)));
    }
  }
  return all;
}

gemmi::GroupOps to_gemmi(const Space_Group& group) {
  gemmi::GroupOps ops;
  ops.sym_ops.reserve(group.coset.size());
  for (const Symmetry_Operation& op : group.coset) {
    ops.sym_ops.push_back({op.rotation, op.translation});
  }
  ops.cen_ops = group.centring_translations;
  return ops;
}

Result<Space_Group> space_group_from_operations(std::span<const Symmetry_Operation> listed) {
  // The closure, by products of every pair; the bound on the coefficients keeps a list that
  // generates no finite group from growing them without end.
  std::vector<Symmetry_Operation> all{identity_operation()};
  // Repeated operations, and the identity if it is listed, are added once; comparing wrapped forms
  // also catches x+1,y,z as the identity.
  for (const Symmetry_Operation& op : listed) {
    const Symmetry_Operation wrapped = wrapped_operation(op);
    if (std::ranges::find(all, wrapped) == all.end()) {
      all.push_back(wrapped);
    }
  }
  // The list grows while it is walked, so the loops use indices, which survive a reallocation.
  // Each new element is multiplied in both orders with those up to itself, so once i reaches the
  // end no product of two members is missing.
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      for (const Symmetry_Operation& made : {product(all[i], all[j]), product(all[j], all[i])}) {
        if (!small_rotation(made)) {
          return failure("the symmetry operations generate no crystallographic group");
        }
        if (std::ranges::find(all, made) == all.end()) {
          all.push_back(made);
        }
        if (all.size() > max_group_order) {
          return failure("the symmetry operations generate more than " +
                         std::to_string(max_group_order) + " operations");
        }
      }
    }
  }
  std::vector<gemmi::Op> ops;
  ops.reserve(all.size());
  for (const Symmetry_Operation& op : all) {
    ops.push_back({op.rotation, op.translation});
  }
  // The closure holds the full group; gemmi separates the pure translations from it, and the null
  // row asks for a lookup by operations.
  return from_group_ops(gemmi::split_centering_vectors(ops), nullptr);
}

Result<Space_Group> space_group_from_triplets(std::span<const std::string> triplets) {
  // An empty list would otherwise close to the identity alone and pass for P 1.
  if (triplets.empty()) {
    return failure("no symmetry operations");
  }
  std::vector<Symmetry_Operation> ops;
  ops.reserve(triplets.size());
  for (const std::string& triplet : triplets) {
    Result<Symmetry_Operation> op = parse_symmetry_triplet(triplet);
    if (!op) {
      return failure("bad symmetry operations: " + op.error());
    }
    ops.push_back(*op);
  }
  return space_group_from_operations(ops);
}

Result<Space_Group> space_group_from_hall(std::string_view hall) {
  const std::string text = normalised_hall(hall);
  const std::string unknown = "unknown Hall symbol '" + std::string(hall) + "'";
  // The table comes first because a match brings the symbol and number along. Both sides are
  // normalised, so spacing, underscores and case make no difference.
  for (const gemmi::SpaceGroup& row : gemmi::spacegroup_tables::main) {
    if (equal_ignoring_case(text, normalised_hall(row.hall))) {
      return from_group_ops(row.operations(), &row);
    }
  }
  // The grammar is checked before gemmi sees the symbol, and its reason ends up in the failure.
  if (Result<void> grammar = check_hall_grammar(text); !grammar) {
    return failure(unknown + ": " + grammar.error());
  }
  try {
    // gemmi gives the generators; the closure is the bounded one above.
    const gemmi::GroupOps generators = gemmi::generators_from_hall(text.c_str());
    std::vector<Symmetry_Operation> listed;
    for (gemmi::Op op : generators.sym_ops) {
      listed.push_back(from_gemmi(op.wrap()));
    }
    // A centring shift becomes an operation with the identity rotation, so the closure handles it
    // like the other generators.
    for (const gemmi::Op::Tran& shift : generators.cen_ops) {
      listed.push_back(from_gemmi(gemmi::Op{gemmi::Op::identity().rot, shift}.wrap()));
    }
    Result<Space_Group> group = space_group_from_operations(listed);
    if (!group) {
      return failure(unknown + ": " + group.error());
    }
    return group;
  } catch (const std::exception& e) {
    return failure(unknown + ": " + e.what());
  }
}

// Compares against each coset member combined with each centring shift, so the group's full list
// need not be built. The given operation is wrapped first; x+3/2 is found as x+1/2.
bool has_operation(const Space_Group& group, const Symmetry_Operation& op) {
  const Symmetry_Operation wrapped = wrapped_operation(op);
  for (const auto& shift : group.centring_translations) {
    for (const Symmetry_Operation& member : group.coset) {
      if (from_gemmi(gemmi::Op{member.rotation, member.translation}.add_centering(shift)) ==
          wrapped) {
        return true;
      }
    }
  }
  return false;
}

Result<Space_Group> space_group_from_name(std::string_view name, double alpha_degrees,
                                          double gamma_degrees) {
  const gemmi::SpaceGroup* row =
      gemmi::find_spacegroup_by_name(std::string(name), alpha_degrees, gamma_degrees);
  if (row == nullptr) {
    return failure("unknown space group '" + std::string(name) + "'");
  }
  try {
    // The row is passed along, so the symbol is that of the setting found by name, not of a second
    // lookup.
    return from_group_ops(row->operations(), row);
  } catch (const std::exception& e) {
    return failure("space group '" + std::string(name) + "': " + e.what());
  }
}

}  // namespace orlenta
