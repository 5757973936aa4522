#include "powder/powder_rings.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include "crystal/crystal_catalogue.h"
#include "crystal/laue_class.h"
#include "crystal/reciprocal_metric.h"
#include "powder/structure_crystal.h"
#include "structure/structure_factor.h"

namespace orlenta {
namespace {

// Whether `a` names a family better than `b`: fewer negative indices, then lexicographically
// larger, so that cubic families read (2 2 0), (3 1 1) and hexagonal ones (1 1 0), not
// (2 -1 0).
int negatives(const Miller_Index& g) {
  return (g.h < 0) + (g.k < 0) + (g.l < 0);
}

bool names_better(const Miller_Index& a, const Miller_Index& b) {
  if (negatives(a) != negatives(b)) {
    return negatives(a) < negatives(b);
  }
  return std::tie(a.h, a.k, a.l) > std::tie(b.h, b.k, b.l);
}

std::size_t grid_slot(const Miller_Index& g, int n) {
  const auto side = static_cast<std::size_t>(2 * n + 1);
  return (static_cast<std::size_t>(g.h + n) * side + static_cast<std::size_t>(g.k + n)) * side +
         static_cast<std::size_t>(g.l + n);
}

// A ring this much fainter than the strongest has no structure factor but rounding: atoms on
// special positions cancel it, as silicon's (2 2 2).
constexpr double vanishing_intensity = 1e-12;
// Plane spacings closer than this fraction are one spacing that rounding split.
constexpr double same_q = 1e-9;

}  // namespace

Result<std::vector<Powder_Ring>> powder_rings(const Ring_Crystal& ring_crystal,
                                              double q_max_nm_inv) {
  if (!(q_max_nm_inv > 0 && std::isfinite(q_max_nm_inv))) {
    return failure("the largest q must be a positive number, not " + std::to_string(q_max_nm_inv));
  }
  const Indexing_Crystal& crystal = ring_crystal.crystal;
  const Result<Reciprocal_Metric> metric = reciprocal_metric(crystal.cell);
  if (!metric) {
    return failure(metric.error());
  }
  const Result<std::vector<Index_Operation>> group = laue_group_of(crystal, *metric);
  if (!group) {
    return failure(group.error());
  }
  // h = g . a, so |h| <= q_max |a|, and likewise for k and l.
  const std::array<double, 3> bounds = {q_max_nm_inv * std::sqrt(metric->direct[0][0]),
                                        q_max_nm_inv * std::sqrt(metric->direct[1][1]),
                                        q_max_nm_inv * std::sqrt(metric->direct[2][2])};
  const double widest = std::max({bounds[0], bounds[1], bounds[2]});
  if (widest > max_ring_index) {
    return failure("rings up to q = " + std::to_string(q_max_nm_inv) +
                   " nm^-1 need indices beyond " + std::to_string(max_ring_index));
  }
  const int n = static_cast<int>(std::floor(widest));
  const Absence_Rule absent =
      crystal.is_absent ? crystal.is_absent : centring_absence(crystal.bravais);

  std::vector<char> seen(grid_slot({n, n, n}, n) + 1, 0);
  std::vector<Powder_Ring> rings;
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      for (int l = -n; l <= n; ++l) {
        const Miller_Index g{h, k, l};
        if (g == Miller_Index{} || seen[grid_slot(g, n)] != 0) {
          continue;
        }
        const double q = reciprocal_length(*metric, g);
        if (q > q_max_nm_inv || absent(h, k, l)) {
          continue;
        }
        Powder_Ring ring;
        ring.hkl = g;
        ring.q_nm_inv = q;
        ring.d_nm = 1.0 / q;
        for (const Index_Operation& op : *group) {
          const Miller_Index image = apply(op, g);
          // An image outside the grid lies beyond q_max with g: the metric is kept.
          if (std::abs(image.h) > n || std::abs(image.k) > n || std::abs(image.l) > n) {
            continue;
          }
          char& mark = seen[grid_slot(image, n)];
          if (mark == 0) {
            mark = 1;
            ++ring.multiplicity;
            if (names_better(image, ring.hkl)) {
              ring.hkl = image;
            }
          }
        }
        const double weight = ring_crystal.f_squared
                                  ? ring_crystal.f_squared(ring.hkl.h, ring.hkl.k, ring.hkl.l)
                                  : 1.0;
        ring.intensity = ring.multiplicity * weight;
        rings.push_back(ring);
      }
    }
  }
  double strongest = 0.0;
  for (const Powder_Ring& ring : rings) {
    strongest = std::max(strongest, ring.intensity);
  }
  for (Powder_Ring& ring : rings) {
    ring.intensity = strongest > 0 ? ring.intensity / strongest : 0.0;
  }
  std::erase_if(rings,
                [](const Powder_Ring& ring) { return ring.intensity < vanishing_intensity; });
  std::sort(rings.begin(), rings.end(),
            [](const Powder_Ring& a, const Powder_Ring& b) { return a.q_nm_inv < b.q_nm_inv; });
  // Rings at one q (to rounding) go by decreasing intensity.
  for (auto first = rings.begin(); first != rings.end();) {
    const auto end = std::find_if(first, rings.end(), [&](const Powder_Ring& ring) {
      return ring.q_nm_inv - first->q_nm_inv > same_q * first->q_nm_inv;
    });
    std::stable_sort(first, end, [](const Powder_Ring& a, const Powder_Ring& b) {
      return a.intensity > b.intensity;
    });
    first = end;
  }
  return rings;
}

Ring_Crystal structure_ring_crystal(const Crystal_Structure& structure, const Unit_Cell& cell) {
  Ring_Crystal ring;
  // The system and lattice codes are not read: the structure's operations give the Laue group.
  ring.crystal =
      structure_indexing_crystal(structure, cell, system_code::triclinic, lattice_code::primitive);
  const auto model =
      std::make_shared<Structure_Factor_Model>(make_structure_factor_model(structure, cell));
  ring.f_squared = [model](int h, int k, int l) { return std::norm((*model)(h, k, l)); };
  return ring;
}

Ring_Crystal structure_ring_crystal(const Crystal_Structure& structure) {
  return structure_ring_crystal(structure, structure.cell);
}

}  // namespace orlenta
