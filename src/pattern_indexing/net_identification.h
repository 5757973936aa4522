// Reflections a zone puts at the basis vectors of a spot net, and the scale that follows.
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "indexing/zone_identification.h"
#include "pattern_indexing/spot_net.h"

namespace orlenta {

// The reflections a zone puts at the two basis vectors of a spot net, and the scale that
// follows.
struct Net_Assignment {
  Miller_Index g1;                   // at the net's a
  Miller_Index g2;                   // at the net's b
  Zone_Axis zone;                    // g1 x g2 in lowest terms
  double scale_nm_inv_per_px = 0.0;  // |g1| / |a|
  // The squared ratio and angle errors over their tolerances.
  double misfit = 0.0;
};

struct Net_Identification_Options {
  double ratio_tolerance = 0.03;  // of |b| / |a|, relative
  double angle_tolerance = 3.0;   // degrees
  int max_index = 8;              // the largest |h|, |k|, |l| tried
  // The nominal scale and how far, relative, the fitted one may lie from it; any scale
  // without one.
  std::optional<double> scale_nm_inv_per_px;
  double scale_window = 0.1;
  std::size_t max_assignments = 400;
};

// Identification by quantities the scale does not change: the ratio of the net's basis
// lengths and the angle between them, matched by pairs of reflections of the crystal's lattice
// (those its centring allows: a reflection a screw axis or glide forbids is a net point all the
// same, the sum of two allowed ones); g1 runs over one reflection of each set the Laue group maps
// onto each other, and pairs a symmetry of g1 maps onto each other are given once. Best first: the
// smallest misfit, then the simpler zone. A failure for a cell that is no cell or Laue operations
// that form no point group.
Result<std::vector<Net_Assignment>> assign_net(const Indexing_Crystal& crystal, const Spot_Net& net,
                                               const Net_Identification_Options& options = {});

// The forbidden reflections of the crystal: its own rule, else its lattice centring's.
bool crystal_forbids(const Indexing_Crystal& crystal, const Miller_Index& g);

}  // namespace orlenta
