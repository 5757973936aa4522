#include "figure/ring_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "figure/pattern_figure.h"
#include "physics/camera_constant.h"
#include "physics/electron_wavelength.h"
#include "session/state_crystal.h"

namespace orlenta {

namespace {

// An unweighted ring, and the thinnest and thickest of weighted ones, points.
constexpr double plain_ring_width_pt = 0.8;
constexpr double faint_ring_width_pt = 0.4;
constexpr double strong_ring_width_pt = 2.0;
// The grey of a ring of vanishing intensity, light but in sight; the strongest is black.
constexpr double faint_ring_grey = 0.65;
constexpr double ring_label_size_pt = 8.0;
// A ring this close outside the plot's edge lies on it: the spot that sets the edge is often a
// reflection of the ring, its radius computed another way.
constexpr double edge_tolerance = 1e-9;
// Neighbouring rings are labelled on different radii, counterclockwise from +x, so that close
// rings keep their labels apart.
constexpr std::array<double, 3> label_angles_deg{90.0, 60.0, 30.0};

}  // namespace

double ring_radius_mm(const Powder_Ring& ring, const Parameter_State& state) {
  return camera_constant_nm_mm(electron_wavelength(state.accvolt.value()), state.cameraC.value()) /
         ring.d_nm;
}

Result<std::vector<Powder_Ring>> pattern_rings(const Diffraction_Result& result,
                                               const Parameter_State& state,
                                               const Crystal_Structure* structure) {
  const std::optional<Axis_Range> range = pattern_range(result);
  if (!range || !(range->lo < 0.0 && range->hi > 0.0)) {
    return std::vector<Powder_Ring>{};
  }
  const double reach_mm = std::min(-range->lo, range->hi) * (1.0 + edge_tolerance);
  const Unit_Cell cell = cell_of(state);
  Ring_Crystal crystal;
  if (structure) {
    crystal = structure_ring_crystal(*structure, cell);
  } else {
    crystal.crystal = state_crystal(state);
  }
  const double camera =
      camera_constant_nm_mm(electron_wavelength(state.accvolt.value()), state.cameraC.value());
  const double longest = std::max({cell.a, cell.b, cell.c});
  const double q_max = std::min(reach_mm / camera, max_ring_index / longest);
  Result<std::vector<Powder_Ring>> rings = powder_rings(crystal, q_max);
  if (!rings) {
    return rings;
  }
  std::erase_if(*rings,
                [&](const Powder_Ring& ring) { return ring_radius_mm(ring, state) > reach_mm; });
  return rings;
}

void add_ring_items(Figure& figure, const std::vector<Powder_Ring>& rings,
                    const Parameter_State& state, bool labels, bool four_index, bool weighted) {
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const Powder_Ring& ring = rings[i];
    const double radius = ring_radius_mm(ring, state);
    const double strength = weighted ? std::clamp(ring.intensity, 0.0, 1.0) : 1.0;
    const double width =
        weighted ? faint_ring_width_pt + (strong_ring_width_pt - faint_ring_width_pt) * strength
                 : plain_ring_width_pt;
    const double grey = faint_ring_grey * (1.0 - strength);
    figure.rings.push_back({0.0, 0.0, radius, width, grey});
    if (!labels) {
      continue;
    }
    const double angle = label_angles_deg[i % label_angles_deg.size()] * std::numbers::pi / 180.0;
    const Miller_Index& g = ring.hkl;
    figure.elements.emplace_back(
        Figure_Text{radius * std::cos(angle), radius * std::sin(angle),
                    four_index ? hkil_label(g.h, g.k, g.l) : hkl_label(g.h, g.k, g.l),
                    ring_label_size_pt, 0.0});
  }
}

}  // namespace orlenta
