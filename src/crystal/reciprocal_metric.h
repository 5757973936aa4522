// The metric of a cell: its metric tensors, volume and the one plane-spacing formula.
#pragma once

#include <array>

#include "base/result.h"
#include "crystal/cell_frame.h"
#include "crystal/miller_index.h"
#include "crystal/unit_cell.h"

namespace orlenta {

// The metric tensors of a cell. The direct metric G holds the dot products of a, b, c (nm^2);
// the reciprocal metric G* = G^-1 those of a*, b*, c* (nm^-2), so that
// |g|^2 = (h k l) G* (h k l)^T for g = h a* + k b* + l c*.
struct Reciprocal_Metric {
  std::array<std::array<double, 3>, 3> direct{};      // G, nm^2
  std::array<std::array<double, 3>, 3> reciprocal{};  // G*, nm^-2
  double volume = 0.0;                                // sqrt(det G), nm^3
  // The plane spacing's part of the direct vectors; components that are rounding noise (below
  // a 10^-12 of the shortest edge, or the pass's snapping limit) are 0.
  Spacing_Basis spacing;
};

// The metrics of `cell`; a failure when the lengths are not positive and finite or the angles
// form no cell.
Result<Reciprocal_Metric> reciprocal_metric(const Unit_Cell& cell);

// The same, with the frame snapped as a pass at `wavelength` (nm) snaps it (components below a
// thousandth of the wavelength), so that its plane spacings are the pass's to the last bit even
// for an angle a hair from 90 degrees.
Result<Reciprocal_Metric> reciprocal_metric(const Unit_Cell& cell, double wavelength);

// g1 G* g2, nm^-2.
double reciprocal_dot(const Reciprocal_Metric& metric, const Miller_Index& g1,
                      const Miller_Index& g2);

// d of reflection g in nm by the formula of the computed pattern (cell_frame.h), so the two
// agree to the last bit for any cell whose noise components both snap; infinity for 0 0 0.
double plane_spacing(const Reciprocal_Metric& metric, const Miller_Index& g);

// |g| = 1 / d, nm^-1; 0 for 0 0 0.
double reciprocal_length(const Reciprocal_Metric& metric, const Miller_Index& g);

// |u a + v b + w c|, nm.
double direct_length(const Reciprocal_Metric& metric, const Zone_Axis& z);

// The angle between two reflections in degrees, 0 to 180, from the metric: atan2 of
// |g1 x g2| = |[g1 x g2] a-b-c vector| / V and g1 G* g2, so it stays exact near 0 and 180
// degrees. Not-a-number when either reflection is 0 0 0.
double interplanar_angle(const Reciprocal_Metric& metric, const Miller_Index& g1,
                         const Miller_Index& g2);

}  // namespace orlenta
