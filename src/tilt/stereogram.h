// The stereographic projection around the beam: zone poles, Kikuchi bands, the holder's reach.
#pragma once

#include <Eigen/Core>
#include <span>
#include <vector>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "tilt/zone_targets.h"

namespace orlenta {

// A point of the projection plane: a direction at angle rho from the beam (+z) and azimuth
// psi (counterclockwise from +x, as on the pattern) lies at r = tan(rho / 2) along psi, so the
// primitive circle r = 1 holds the directions normal to the beam.
struct Plane_Point {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Plane_Point&, const Plane_Point&) = default;
};

using Plane_Path = std::vector<Plane_Point>;

// The projection of a direction (pattern frame, any length but zero) from the far pole -z.
// Directions within 1e-9 of -z have no image: the point is returned far outside (r = 1e9).
Plane_Point project_direction(const Eigen::Vector3d& direction);

// The part on the near hemisphere (z >= 0) of the circle of directions d with d . n = sin
// `offset_deg` (a great circle for 0, a small circle parallel to it otherwise), as one arc of
// `samples` points in order; empty when none of it is on the near side.
Plane_Path circle_path(const Eigen::Vector3d& normal, double offset_deg, int samples);

// One low-index reflection whose Kikuchi band the stereogram draws.
struct Band_Reflection {
  Miller_Index reflection;
  double bragg_deg = 0.0;  // theta_B; the band spans 2 theta_B about the plane's trace
  double strength = 0.0;   // its relative |F|^2, 0 without a structure
};

// One zone axis on the near hemisphere.
struct Stereogram_Pole {
  Zone_Axis zone;  // in lowest terms
  Zone_Axis family;
  Plane_Point at;
  Holder_Angles angles;    // that bring it onto the beam, within the limits or not
  double angle_deg = 0.0;  // from the zone on the beam
  bool reachable = false;  // within the holder's limits
};

// A Kikuchi band: the trace of the reflection's plane and its two edges at +-theta_B.
struct Stereogram_Band {
  Band_Reflection reflection;
  Plane_Path trace;
  Plane_Path edge_plus;   // d . g = +sin theta_B, the side of +g
  Plane_Path edge_minus;  // d . g = -sin theta_B
};

// The whole picture, all on the plane of projection with the beam at the centre.
struct Stereogram {
  std::vector<Stereogram_Pole> poles;  // the zone on the beam first, then by angle from it
  std::vector<Stereogram_Band> bands;  // in the order given
  Plane_Path reachable;                // the closed edge of the directions the holder reaches
  std::vector<Plane_Path> net;         // the Wulff net, its axis along the holder's alpha axis
  Plane_Point alpha_axis;              // where the alpha axis meets the primitive circle
};

// Points on each arc of the stereogram.
inline constexpr int stereogram_arc_samples = 181;
// The Wulff net's spacing, degrees.
inline constexpr double wulff_net_step_deg = 10.0;

// The stereogram of the crystal as the query sets it (the orientation, the holder and the
// current angles): every direction up to max_index (in lowest terms, both senses) whose pole
// lies on the near hemisphere (the primitive circle to 1e-12 included), the bands of `reflections`,
// the reach of the holder and the net. A failure as reachable_zones.
Result<Stereogram> stereogram(const Tilt_Query& query,
                              std::span<const Band_Reflection> reflections);

// The allowed reflections with |h|, |k|, |l| up to `max_index`, one of each pair g, -g (the one
// with the first non-zero index positive), with their Bragg angles at `wavelength_nm`, the
// widest band first (the largest spacing), then the larger h, k, l; at most `count`. Nothing
// for a cell that is no cell.
std::vector<Band_Reflection> low_index_reflections(const Indexing_Crystal& crystal,
                                                   double wavelength_nm, int max_index, int count);

}  // namespace orlenta
