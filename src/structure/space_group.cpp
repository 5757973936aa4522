#include "structure/space_group.h"

#include <exception>

#include "structure/gemmi_group.h"

namespace orlenta {

static_assert(symmetry_denominator == gemmi::Op::DEN);

namespace {

Symmetry_Operation from_gemmi(const gemmi::Op& op) {
  return {op.rot, op.tran};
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
  group.centring = letter == 'P' || letter == 'A' || letter == 'B' || letter == 'C' ||
                           letter == 'I' || letter == 'F' || letter == 'R'
                       ? letter
                       : '?';
  // gemmi's R is the obverse rhombohedral centring on hexagonal axes.
  if (row == nullptr) {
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

std::array<double, 3> apply(const Symmetry_Operation& op, const std::array<double, 3>& fract) {
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i) {
    out[i] = (op.rotation[i][0] * fract[0] + op.rotation[i][1] * fract[1] +
              op.rotation[i][2] * fract[2] + op.translation[i]) /
             symmetry_denominator;
  }
  return out;
}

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

Result<Space_Group> space_group_from_triplets(std::span<const std::string> triplets) {
  if (triplets.empty()) {
    return failure("no symmetry operations");
  }
  try {
    std::vector<gemmi::Op> ops;
    ops.reserve(triplets.size());
    for (const std::string& triplet : triplets) {
      gemmi::Op op = gemmi::parse_triplet(triplet);
      if (op.det_rot() == 0) {
        return failure("symmetry operation '" + triplet + "' is not invertible");
      }
      ops.push_back(op.wrap());
    }
    gemmi::GroupOps group = gemmi::split_centering_vectors(ops);
    if (group.cen_ops.empty()) {
      group.cen_ops.push_back({0, 0, 0});
    } else if (group.cen_ops.front() != gemmi::Op::Tran{0, 0, 0}) {
      group.cen_ops.insert(group.cen_ops.begin(), gemmi::Op::Tran{0, 0, 0});
    }
    // A list that omits products of its operations is completed, as a reader of the file would.
    group.add_missing_elements();
    return from_group_ops(group, nullptr);
  } catch (const std::exception& e) {
    return failure(std::string("bad symmetry operations: ") + e.what());
  }
}

Result<Space_Group> space_group_from_hall(std::string_view hall) {
  try {
    const std::string text(hall);
    const gemmi::SpaceGroup* row = nullptr;
    for (const gemmi::SpaceGroup& candidate : gemmi::spacegroup_tables::main) {
      if (text == candidate.hall) {
        row = &candidate;
        break;
      }
    }
    return from_group_ops(gemmi::symops_from_hall(text.c_str()), row);
  } catch (const std::exception& e) {
    return failure("unknown Hall symbol '" + std::string(hall) + "': " + e.what());
  }
}

Result<Space_Group> space_group_from_name(std::string_view name, double alpha_degrees,
                                          double gamma_degrees) {
  const gemmi::SpaceGroup* row =
      gemmi::find_spacegroup_by_name(std::string(name), alpha_degrees, gamma_degrees);
  if (row == nullptr) {
    return failure("unknown space group '" + std::string(name) + "'");
  }
  try {
    return from_group_ops(row->operations(), row);
  } catch (const std::exception& e) {
    return failure("space group '" + std::string(name) + "': " + e.what());
  }
}

}  // namespace orlenta
