// Camera setting and the readout of spots: d (nm), |g| (nm^-1) and R (mm).
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/number.h"
#include "crystal/miller_index.h"
#include "crystal/reciprocal_metric.h"
#include "physics/diffraction_result.h"

namespace orlenta {

// What turns a reciprocal length into a distance on the screen: R = wavelength L |g|.
struct Camera_Setting {
  double wavelength = 0.0;     // nm
  double camera_length = 0.0;  // m
};

// The relativistic wavelength of the voltage (kV) and the camera constant (m).
Camera_Setting camera_setting(double accvolt, double camera_length);

// R in mm of a reflection with |g| in nm^-1.
double camera_radius(const Camera_Setting& camera, double reciprocal_length);

// |g| in nm^-1 of a spot R mm from the direct beam.
double reciprocal_length_at(const Camera_Setting& camera, double radius);

// The readout of one spot.
struct Spot_Readout {
  Miller_Index hkl;
  double spacing = 0.0;            // d, nm; infinity for 0 0 0
  double reciprocal_length = 0.0;  // |g| = 1 / d, nm^-1
  double radius = 0.0;             // R, mm
};

// The readout of two spots.
struct Spot_Pair_Readout {
  Spot_Readout first;
  Spot_Readout second;
  double angle = 0.0;             // degrees, 0 to 180, from the metric; NaN with 0 0 0
  double radius_ratio = 0.0;      // R2 / R1
  std::optional<Zone_Axis> zone;  // g1 x g2 in lowest terms (see zone_of); none when collinear
};

Spot_Readout read_spot(const Reciprocal_Metric& metric, const Camera_Setting& camera,
                       const Miller_Index& g);

Spot_Pair_Readout read_spot_pair(const Reciprocal_Metric& metric, const Camera_Setting& camera,
                                 const Miller_Index& g1, const Miller_Index& g2);

// The readouts of the spots of a pass of order n, in the order given (for example the allowed
// or the extinct spots of a Diffraction_Result).
std::vector<Spot_Readout> read_spots(const Reciprocal_Metric& metric, const Camera_Setting& camera,
                                     std::span<const Grid_Position> indices, Whole hkl_order);

}  // namespace orlenta
