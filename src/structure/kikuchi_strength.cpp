/*
 * Builds the structure factor tables once and returns a callable that shares them, so its copies
 * keep one model alive between them.
 */
#include "structure/kikuchi_strength.h"

#include <complex>
#include <memory>

#include "structure/structure_factor.h"

namespace orlenta {

Reflection_Strength kikuchi_strength(const Crystal_Structure& structure, const Unit_Cell& cell) {
  auto model =
      std::make_shared<const Structure_Factor_Model>(make_structure_factor_model(structure, cell));
  return [model](const Reflection& g) { return std::norm((*model)(g.h, g.k, g.l)); };
}

}  // namespace orlenta
