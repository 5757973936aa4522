// Judging an automatic indexing of a synthetic recording against its truth.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "crystal/laue_class.h"
#include "dm_writer.h"
#include "image/read_pattern_image.h"
#include "image/tiff_io.h"
#include "pattern_indexing/auto_indexing.h"
#include "pattern_indexing/zone_simulation.h"
#include "synthetic_fixture.h"

// Judging an automatic indexing of a synthetic recording against the truth it was drawn from.
// Shared by the test and the benchmark; free of GoogleTest.
namespace orlenta::test {

enum class Recording_Format { tiff, dm3, dm4 };

// The crystal of a random zone as the indexing takes it.
inline Indexing_Crystal crystal_of(const Random_Zone& zone) {
  Indexing_Crystal crystal;
  crystal.cell = zone.request.cell;
  crystal.system_no = zone.request.system;
  crystal.bravais = zone.request.lattice;
  return crystal;
}

// The pattern as the microscope's file holds it, written and read back.
inline Result<Pattern_Image> recorded(const Pattern_Image& image, Recording_Format format,
                                      double scale_nm_inv_per_px) {
  const std::vector<std::byte> pixels = uint16_pixels(image);
  Result<std::vector<std::byte>> file =
      format == Recording_Format::tiff
          ? write_tiff({image.width(), image.height(), Pixel_Type::uint16, pixels})
          : write_dm({image.width(), image.height(), Pixel_Type::uint16, pixels,
                      Pixel_Calibration{scale_nm_inv_per_px, scale_nm_inv_per_px, "1/nm"}},
                     {format == Recording_Format::dm3 ? Dm_Version::dm3 : Dm_Version::dm4});
  if (!file) {
    return failure(file.error());
  }
  return read_pattern_image(*file);
}

// True when a Laue operation takes two reflections that span the true zone into the found one:
// the two zones are then the same up to the crystal's symmetry (and sign).
inline bool same_zone(const Random_Zone& zone, const Zone_Axis& found) {
  const Zone_Axis truth{static_cast<int>(zone.request.zone.h),
                        static_cast<int>(zone.request.zone.k),
                        static_cast<int>(zone.request.zone.l)};
  std::vector<Miller_Index> in_zone;
  constexpr int reach = 4;
  for (int h = -reach; h <= reach; ++h) {
    for (int k = -reach; k <= reach; ++k) {
      for (int l = -reach; l <= reach; ++l) {
        const Miller_Index g{h, k, l};
        if (g != Miller_Index{} && zone_product(g, truth) == 0) {
          in_zone.push_back(g);
        }
      }
    }
  }
  std::vector<Miller_Index> basis;
  for (const Miller_Index& g : in_zone) {
    if (basis.empty() || (basis.size() == 1 && cross(basis[0], g) != Zone_Axis{})) {
      basis.push_back(g);
    }
  }
  const std::optional<Laue_Class> laue =
      lattice_laue_class(zone.request.system, zone.request.lattice);
  for (const Index_Operation& op : laue_operations(*laue)) {
    if (zone_product(apply(op, basis[0]), found) == 0 &&
        zone_product(apply(op, basis[1]), found) == 0) {
      return true;
    }
  }
  return false;
}

// How the best solution lays the simulation on the truth: the turn about the centre that
// takes the true spots in view to the nearest fitted ones (so a turn of the zone's own
// symmetry counts as none), the share of true spots that a fitted one falls on within
// `near_px`, and the centre's distance.
struct Placement_Error {
  double rotation_deg = 0.0;
  double centre_px = 0.0;
  double matched_share = 0.0;
};

inline constexpr double beam_clearance_px = 30;

inline Placement_Error placement_error(const Synthetic_Case& c, const Indexed_Zone& best,
                                       const Indexing_Crystal& crystal, double near_px = 2.0) {
  const Detector_Calibration& truth = c.setup.truth;
  const Detector_Calibration& fit = best.fit.calibration;
  const double reach = std::hypot(c.setup.width_px, c.setup.height_px) * fit.scale_nm_inv_per_px;
  const Result<Zone_Simulation> fitted = simulate_zone(crystal, zone_accvolt_kv, best.zone, reach);
  Placement_Error e;
  e.centre_px =
      std::hypot(fit.centre_x_px - truth.centre_x_px, fit.centre_y_px - truth.centre_y_px);
  if (!fitted) {
    return e;
  }
  std::vector<Pixel_Point> predicted;
  for (const Simulated_Spot& s : fitted->spots) {
    predicted.push_back(to_pixels(fit, s.g));
  }
  double turn_sum = 0;
  double weight_sum = 0;
  int in_view = 0;
  int matched = 0;
  for (const Simulated_Spot& s : c.zone.spots) {
    const Pixel_Point p = to_pixels(truth, s.g);
    const double dx = p.x_px - truth.centre_x_px;
    const double dy = p.y_px - truth.centre_y_px;
    const double r = std::hypot(dx, dy);
    if (p.x_px < 4 || p.y_px < 4 || p.x_px > c.setup.width_px - 5 ||
        p.y_px > c.setup.height_px - 5 || r < beam_clearance_px) {
      continue;
    }
    ++in_view;
    const Pixel_Point* nearest = nullptr;
    double closest = near_px;
    for (const Pixel_Point& q : predicted) {
      const double d = std::hypot(q.x_px - p.x_px, q.y_px - p.y_px);
      if (d < closest) {
        closest = d;
        nearest = &q;
      }
    }
    if (nearest != nullptr) {
      ++matched;
      const double qx = nearest->x_px - truth.centre_x_px;
      const double qy = nearest->y_px - truth.centre_y_px;
      // Signed angle from the true direction to the fitted one, weighted by the radius, at
      // which an angle is read best.
      turn_sum += r * std::atan2(dx * qy - dy * qx, dx * qx + dy * qy);
      weight_sum += r;
    }
  }
  e.matched_share = in_view > 0 ? static_cast<double>(matched) / in_view : 0.0;
  e.rotation_deg = weight_sum > 0 ? turn_sum / weight_sum * 180 / std::numbers::pi : 0.0;
  return e;
}

}  // namespace orlenta::test
