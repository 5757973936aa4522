#include "structure/absence.h"

#include "structure/gemmi_group.h"

namespace orlenta {

struct Absence_Rules::Operations {
  gemmi::GroupOps group;
};

Absence_Rules::Absence_Rules(const Space_Group& group)
    : operations_(std::make_shared<const Operations>(Operations{to_gemmi(group)})) {}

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
