#include "powder/structure_crystal.h"

#include "crystal/reciprocal_metric.h"
#include "indexing/request_crystal.h"
#include "structure/absence.h"

namespace orlenta {

Indexing_Crystal structure_indexing_crystal(const Crystal_Structure& structure,
                                            const Unit_Cell& cell, Whole system_no, Whole bravais) {
  Indexing_Crystal crystal;
  crystal.cell = cell;
  crystal.system_no = system_no;
  crystal.bravais = bravais;
  const Absence_Rules rules(structure.space_group);
  crystal.is_absent = [rules](int h, int k, int l) {
    return rules.classify(h, k, l) != Absence::allowed;
  };
  // A row of indices turns as h' = h R, so each rotation acts on (h k l) as R transposed.
  const Result<Reciprocal_Metric> metric = reciprocal_metric(cell);
  if (!metric) {
    return crystal;
  }
  crystal.laue_operations.push_back({{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}});
  for (const Symmetry_Operation& op : structure.space_group.coset) {
    Index_Operation on_indices;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        on_indices.m[i][j] = op.rotation[j][i] / symmetry_denominator;
      }
    }
    if (keeps_metric(*metric, on_indices)) {
      crystal.laue_operations.push_back(on_indices);
    }
  }
  return crystal;
}

Indexing_Crystal pass_crystal(const Pattern_Request& request, const Crystal_Structure* structure) {
  // With a structure its space group gives the absences and the Laue group.
  return structure
             ? structure_indexing_crystal(*structure, request.cell, request.system, request.lattice)
             : request_crystal(request);
}

}  // namespace orlenta
