/*
 * Converts between reciprocal lengths and screen distances, and reads out spots from the cell's
 * metric. Each readout goes from d to |g| to R, and pairs and lists are built from the single-spot
 * readout.
 */
#include "indexing/spot_geometry.h"

#include "physics/camera_constant.h"
#include "physics/electron_wavelength.h"

namespace orlenta {

Camera_Setting camera_setting(double accvolt, double camera_length) {
  return {electron_wavelength(accvolt), camera_length};
}

// The constant is in nm mm, so nm^-1 gives mm: a constant of 2 and |g| = 5 give R = 10.
// `reciprocal_length_at` is the inverse.
double camera_radius(const Camera_Setting& camera, double reciprocal_length) {
  return camera_constant_nm_mm(camera.wavelength, camera.camera_length) * reciprocal_length;
}

double reciprocal_length_at(const Camera_Setting& camera, double radius) {
  return radius / camera_constant_nm_mm(camera.wavelength, camera.camera_length);
}

Spot_Readout read_spot(const Reciprocal_Metric& metric, const Camera_Setting& camera,
                       const Miller_Index& g) {
  Spot_Readout readout;
  readout.hkl = g;
  readout.spacing = plane_spacing(metric, g);
  // For 0 0 0 the spacing is infinite, so |g| and R come out as 0.
  readout.reciprocal_length = 1 / readout.spacing;
  readout.radius = camera_radius(camera, readout.reciprocal_length);
  return readout;
}

Spot_Pair_Readout read_spot_pair(const Reciprocal_Metric& metric, const Camera_Setting& camera,
                                 const Miller_Index& g1, const Miller_Index& g2) {
  Spot_Pair_Readout pair;
  pair.first = read_spot(metric, camera, g1);
  pair.second = read_spot(metric, camera, g2);
  pair.angle = interplanar_angle(metric, g1, g2);
  // With 0 0 0 as the first spot this divides by zero: the ratio is infinite, or NaN if both are 0
  // 0 0.
  pair.radius_ratio = pair.second.radius / pair.first.radius;
  pair.zone = zone_of(g1, g2);
  return pair;
}

std::vector<Spot_Readout> read_spots(const Reciprocal_Metric& metric, const Camera_Setting& camera,
                                     std::span<const Grid_Position> indices, Whole hkl_order) {
  std::vector<Spot_Readout> readouts;
  readouts.reserve(indices.size());
  for (const Grid_Position& p : indices) {
    // Grid positions are indices shifted by the order: at order 3, position 2 is index -1.
    readouts.push_back(read_spot(metric, camera, miller_of(p, hkl_order)));
  }
  return readouts;
}

}  // namespace orlenta
