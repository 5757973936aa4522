#include "structure/absence.h"

#include <algorithm>
#include <vector>

#include "structure/gemmi_group.h"

namespace orlenta {

struct Absence_Rules::Operations {
  gemmi::GroupOps group;
};

namespace {

// The group with only the operations that can forbid a reflection the centring allows: those
// whose translation is neither zero nor a centring translation. For any other operation the
// phase h . (t + c) is whole wherever the centring allows h, so dropping it changes no
// answer of gemmi's test and spares the loop over it (a symmorphic group keeps the identity).
gemmi::GroupOps with_translations(gemmi::GroupOps group) {
  std::vector<gemmi::Op> kept{group.sym_ops.front()};
  for (std::size_t i = 1; i < group.sym_ops.size(); ++i) {
    gemmi::Op op = group.sym_ops[i];
    op.wrap();
    if (std::ranges::find(group.cen_ops, op.tran) == group.cen_ops.end()) {
      kept.push_back(group.sym_ops[i]);
    }
  }
  group.sym_ops = std::move(kept);
  return group;
}

}  // namespace

Absence_Rules::Absence_Rules(const Space_Group& group)
    : operations_(
          std::make_shared<const Operations>(Operations{with_translations(to_gemmi(group))})) {}

Absence Absence_Rules::classify(int h, int k, int l) const {
  const gemmi::GroupOps& group = operations_->group;
  const gemmi::Op::Miller hkl{h, k, l};
  // A centring translation t forbids h where h . t is not whole; the first one is zero.
  for (std::size_t i = 1; i < group.cen_ops.size(); ++i) {
    if (gemmi::GroupOps::has_phase_shift(group.cen_ops[i], hkl)) {
      return Absence::centring;
    }
  }
  return group.is_systematically_absent(hkl) ? Absence::symmetry : Absence::allowed;
}

}  // namespace orlenta
