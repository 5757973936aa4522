// Why a reflection is absent: the reflection conditions of a space group.
#pragma once

#include <memory>

#include "structure/space_group.h"

namespace orlenta {

// Why a reflection has no intensity in the kinematic model, if it has none. A reflection that
// is weak by accident is allowed: it keeps its (small) intensity.
enum class Absence {
  allowed,
  centring,  // the lattice centring of the space group forbids it
  symmetry,  // a glide plane or screw axis forbids it, the centring does not
};

// The reflection conditions of a space group in its own setting, ready to classify many
// reflections without allocating.
class Absence_Rules {
 public:
  explicit Absence_Rules(const Space_Group& group);

  Absence classify(int h, int k, int l) const;

 private:
  struct Operations;
  std::shared_ptr<const Operations> operations_;
};

}  // namespace orlenta
