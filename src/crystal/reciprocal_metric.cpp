/*
 * Turns the six cell constants into both metric tensors, the volume and a basis for plane
 * spacings, then answers questions about reflections and zone axes from them. Both
 * reciprocal_metric overloads end in snapped_metric and differ only in the snapping threshold,
 * which reaches the spacing basis but not the tensors. Spacings and |g| go through that basis; dot
 * products, direct lengths and angles go through the tensors. The queries do not recheck the
 * metric, so it must come from a successful result.
 */
#include "crystal/reciprocal_metric.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/units.h"
#include "crystal/cell_admission.h"
#include "crystal/snap_component.h"

namespace orlenta {
namespace {

// A component of the frame this far below the shortest edge is rounding noise of the
// trigonometry (b cos 90 degrees is about 6e-17 b).
constexpr double noise_fraction = 1e-12;

std::array<double, 3> components(const Miller_Index& g) {
  return {static_cast<double>(g.h), static_cast<double>(g.k), static_cast<double>(g.l)};
}

std::array<double, 3> components(const Zone_Axis& z) {
  return {static_cast<double>(z.u), static_cast<double>(z.v), static_cast<double>(z.w)};
}

double quadratic_form(const std::array<std::array<double, 3>, 3>& m, const std::array<double, 3>& x,
                      const std::array<double, 3>& y) {
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      sum += x[i] * m[i][j] * y[j];
    }
  }
  return sum;
}

// The metrics of `cell` with the frame's components below `snap_below` (nm) set to 0.
Result<Reciprocal_Metric> snapped_metric(const Unit_Cell& cell, double snap_below) {
  for (const double length : {cell.a, cell.b, cell.c}) {
    // Zero, negative, infinite and not-a-number lengths stop here, before the divisions by the
    // determinant.
    if (!(std::isfinite(length) && length > 0)) {
      return failure("the cell lengths must be positive");
    }
  }
  if (!angles_admit_cell(cell.alpha, cell.beta, cell.gamma)) {
    return failure("the cell angles form no cell");
  }
  const double cos_alpha = std::cos(radians(cell.alpha));
  const double cos_beta = std::cos(radians(cell.beta));
  const double cos_gamma = std::cos(radians(cell.gamma));

  Reciprocal_Metric m;
  auto& g = m.direct;
  // Entries below the diagonal are copied from those above, so G is symmetric to the last bit.
  g[0] = {cell.a * cell.a, cell.a * cell.b * cos_gamma, cell.a * cell.c * cos_beta};
  g[1] = {g[0][1], cell.b * cell.b, cell.b * cell.c * cos_alpha};
  g[2] = {g[0][2], g[1][2], cell.c * cell.c};

  // The inverse through the cofactors; G is symmetric, so is its inverse.
  const double c00 = g[1][1] * g[2][2] - g[1][2] * g[2][1];
  const double c01 = g[1][2] * g[2][0] - g[1][0] * g[2][2];
  const double c02 = g[1][0] * g[2][1] - g[1][1] * g[2][0];
  const double c11 = g[0][0] * g[2][2] - g[0][2] * g[2][0];
  const double c12 = g[0][2] * g[1][0] - g[0][0] * g[1][2];
  const double c22 = g[0][0] * g[1][1] - g[0][1] * g[1][0];
  const double determinant = g[0][0] * c00 + g[0][1] * c01 + g[0][2] * c02;
  m.volume = cell.a * cell.b * cell.c *
             std::sqrt(cell_volume_root_argument(cell.alpha, cell.beta, cell.gamma));
  auto& r = m.reciprocal;
  // For a = 0.4, b = 0.5, c = 1 and right angles, c00 = 0.25 and the determinant is 0.04, giving
  // 6.25 = 1 / 0.4^2.
  r[0] = {c00 / determinant, c01 / determinant, c02 / determinant};
  r[1] = {r[0][1], c11 / determinant, c12 / determinant};
  r[2] = {r[0][2], r[1][2], c22 / determinant};
  m.spacing = spacing_basis(cell_frame(cell, snap_below));
  return m;
}

}  // namespace

Result<Reciprocal_Metric> reciprocal_metric(const Unit_Cell& cell) {
  // The minimum is taken before the lengths are checked, but snapped_metric uses it only after its
  // checks pass.
  return snapped_metric(cell, noise_fraction * std::min({cell.a, cell.b, cell.c}));
}

Result<Reciprocal_Metric> reciprocal_metric(const Unit_Cell& cell, double wavelength) {
  return snapped_metric(cell, wavelength / snapping_fraction);
}

double reciprocal_dot(const Reciprocal_Metric& metric, const Miller_Index& g1,
                      const Miller_Index& g2) {
  return quadratic_form(metric.reciprocal, components(g1), components(g2));
}

double plane_spacing(const Reciprocal_Metric& metric, const Miller_Index& g) {
  return plane_spacing(metric.spacing, g.h, g.k, g.l);
}

double reciprocal_length(const Reciprocal_Metric& metric, const Miller_Index& g) {
  // The spacing of 0 0 0 is infinity, whose inverse is 0, so no special case is needed.
  return 1 / plane_spacing(metric, g);
}

double direct_length(const Reciprocal_Metric& metric, const Zone_Axis& z) {
  const auto x = components(z);
  return std::sqrt(quadratic_form(metric.direct, x, x));
}

double interplanar_angle(const Reciprocal_Metric& metric, const Miller_Index& g1,
                         const Miller_Index& g2) {
  // With a zero vector both parts would be 0, and atan2(0, 0) gives 0, which would pass for
  // parallel reflections.
  if (g1 == Miller_Index{} || g2 == Miller_Index{}) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // In a cube of edge 0.5 nm, 1 0 0 and 0 1 0 give [0 0 1], so 0.5 / 0.125 = 4; with a cosine part
  // of 0 the angle is 90.
  const double sine_part = direct_length(metric, cross(g1, g2)) / metric.volume;
  const double cosine_part = reciprocal_dot(metric, g1, g2);
  return degrees(std::atan2(sine_part, cosine_part));
}

}  // namespace orlenta
