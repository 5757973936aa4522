// Random crystals and zones of every lattice system as spot lists in nm^-1.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "crystal/crystal_catalogue.h"
#include "image/calibration_fit.h"
#include "physics/compute_pattern.h"
#include "physics/pattern_request.h"
#include "request_builder.h"

// Random crystals and zones of every lattice system, drawn by Orlenta's own computation and
// turned into spot lists in nm^-1 for synthetic recorded patterns. Used by the tests and the
// benchmark; free of GoogleTest.
namespace orlenta::test {

struct Random_Zone {
  Whole system = system_code::cubic;
  std::string description;            // system, lattice, cell and zone, for failure messages
  Pattern_Request request;            // the crystal, the zone and the camera that drew it
  std::vector<Simulated_Spot> spots;  // the allowed diffracted spots, the origin left out
};

inline constexpr double zone_accvolt_kv = 200;
inline constexpr double zone_camera_m = 1;
inline constexpr double zone_deviation = 0.02;  // close to the zero layer only
inline constexpr Whole zone_order = 4;
inline constexpr std::size_t zone_min_spots = 8;

inline double& constant_of(Unit_Cell& cell, Cell_Constant constant) {
  switch (constant) {
    case Cell_Constant::a:
      return cell.a;
    case Cell_Constant::b:
      return cell.b;
    case Cell_Constant::c:
      return cell.c;
    case Cell_Constant::alpha:
      return cell.alpha;
    case Cell_Constant::beta:
      return cell.beta;
    case Cell_Constant::gamma:
      return cell.gamma;
  }
  return cell.a;
}

// A random cell of `system` (a lattice it offers, lengths 0.3..1.2 nm, free angles 70..110
// degrees, a rhombohedral angle 55..85 degrees) seen along a random zone [u v w] with
// components in -2..2, tried again until the zone shows at least zone_min_spots spots.
inline Random_Zone random_zone(std::mt19937& random, Whole system) {
  const std::optional<System_Info> info = find_system(system);
  std::uniform_real_distribution<double> length(0.3, 1.2);
  std::uniform_real_distribution<double> angle(70, 110);
  std::uniform_real_distribution<double> rhombohedral_angle(55, 85);
  std::uniform_int_distribution<int> index(-2, 2);
  for (;;) {
    const Offered_Lattice lattice = info->lattices[std::uniform_int_distribution<std::size_t>(
        0, info->lattices.size() - 1)(random)];
    const std::optional<Cell_Rules> rules = cell_rules(system, lattice.code);
    Unit_Cell cell;
    for (Cell_Constant constant : rules->order) {
      const Constant_Rule& rule = rules->rules[static_cast<std::size_t>(constant)];
      double& value = constant_of(cell, constant);
      if (rule.kind == Constant_Rule::Kind::fixed) {
        value = static_cast<double>(rule.fixed_degrees);
      } else if (rule.kind == Constant_Rule::Kind::tied) {
        value = constant_of(cell, rule.source);
      } else if (is_angle(constant)) {
        value = rules->rhombohedral ? rhombohedral_angle(random) : angle(random);
      } else {
        value = length(random);
      }
    }
    const Whole h = index(random);
    const Whole k = index(random);
    const Whole l = index(random);
    if (h == 0 && k == 0 && l == 0) {
      continue;
    }
    const Pattern_Request request = test::request()
                                        .system(system, lattice.code)
                                        .cell(cell)
                                        .zone(h, k, l)
                                        .voltage(zone_accvolt_kv)
                                        .camera(zone_camera_m)
                                        .deviation(zone_deviation)
                                        .order(zone_order);
    const Pattern_Computation pass = compute_pattern(request);
    if (!pass.result.failure.empty()) {
      continue;
    }
    // Screen mm to nm^-1: x_mm = lambda (nm) L (mm) g.
    const double camera_constant_nm_mm = pass.geometry.wavelength * zone_camera_m * 1000;
    Random_Zone zone;
    zone.system = system;
    zone.request = request;
    for (const Spot& spot : pass.result.diff_spot) {
      const double gx = spot.x / camera_constant_nm_mm;
      const double gy = spot.y / camera_constant_nm_mm;
      if (std::hypot(gx, gy) > 1e-9 && spot.weight > 0) {
        // The excitation weight, fading with |g| as form factors do.
        const double fade = std::exp(-0.1 * (gx * gx + gy * gy));
        zone.spots.push_back({{gx, gy}, 0.2 + 0.8 * std::min(1.0, spot.weight) * fade});
      }
    }
    if (zone.spots.size() < zone_min_spots) {
      continue;
    }
    zone.description = std::string(info->name) + " lattice " + std::to_string(lattice.code) +
                       " a b c " + std::to_string(cell.a) + " " + std::to_string(cell.b) + " " +
                       std::to_string(cell.c) + " angles " + std::to_string(cell.alpha) + " " +
                       std::to_string(cell.beta) + " " + std::to_string(cell.gamma) + " zone [" +
                       std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + "]";
    return zone;
  }
}

// The scale (nm^-1 per pixel) that puts the closest two spots `min_gap_px` apart and most
// spots inside an image of `side_px`.
inline double nominal_scale(const Random_Zone& zone, double side_px, double min_gap_px = 12) {
  double closest = 1e300;
  double farthest = 0;
  for (std::size_t i = 0; i < zone.spots.size(); ++i) {
    const Reciprocal_Point& a = zone.spots[i].g;
    farthest = std::max(farthest, std::hypot(a.x_nm_inv, a.y_nm_inv));
    closest = std::min(closest, std::hypot(a.x_nm_inv, a.y_nm_inv));
    for (std::size_t j = i + 1; j < zone.spots.size(); ++j) {
      const Reciprocal_Point& b = zone.spots[j].g;
      closest = std::min(closest, std::hypot(a.x_nm_inv - b.x_nm_inv, a.y_nm_inv - b.y_nm_inv));
    }
  }
  return std::min(farthest / (0.4 * side_px), closest / min_gap_px);
}

}  // namespace orlenta::test
