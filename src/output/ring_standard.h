// Calibrate: a recorded ring pattern of a standard (the pass's crystal) sets the calibration.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "figure/calibration_profile.h"
#include "figure/recorded_pattern.h"
#include "powder/ring_calibration.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// The pass's crystal as a ring standard: the structure's rings on the pass's cell (named by the
// structure), else the typed lattice's ("typed crystal").
Result<Ring_Phase> pass_ring_standard(const Parameter_State& state,
                                      const Crystal_Structure* structure);

// The detector's pixel size in mm when the file states it in a length of the detector (mm or
// micrometres); nothing for a reciprocal scale, a specimen's nm or none.
std::optional<double> detector_pixel_size_mm(const Pattern_Image& image);

// The ring calibration of the recording against `standard` at the pass's voltage: a scale
// that is a calibration (scale_known) is the starting value; the camera length follows when
// the file states the pixel size.
Result<Ring_Calibration> calibrate_recorded_rings(const Recorded_Pattern& recorded,
                                                  const Ring_Phase& standard, double accvolt_kv);

// "200 kV, 300 mm": the pass's voltage and camera constant.
std::string default_profile_name(const Parameter_State& state);

// The profile of a confident calibration, named `name`, made in the pass of `state`.
Calibration_Profile calibration_profile(const Ring_Calibration& calibration, std::string name,
                                        const Parameter_State& state);

// The recording laid by a confident calibration: its centre and scale, its profile, and the
// standard's rings it indexed drawn where the fit puts them. The rotation and flip stay.
void lay_ring_calibration(Recorded_Pattern& recorded, const Ring_Calibration& calibration,
                          Calibration_Profile profile);

// The recording laid by a profile: its scale and distortion; the centre stays where it lies.
void lay_profile(Recorded_Pattern& recorded, const Calibration_Profile& profile);

// "Calibrated "200 kV, 300 mm" on Gold (5 rings): 0.012346 nm⁻¹/px, ellipticity 1.20 % at
// 30.0°, centre 511.6, 512.3 px", with "camera length 0.301 m" before the centre when known.
std::string calibration_text(const Ring_Calibration& calibration,
                             const Calibration_Profile& profile);

// "Not sure: " and why the recording gives no calibration on the standard: no rings, or rings
// the standard does not explain.
std::string calibration_doubt(const Result<Ring_Calibration>& calibration,
                              const Ring_Phase& standard);

// "Profile "200 kV, 300 mm": 0.012346 nm⁻¹/px, ellipticity 1.20 % at 30.0°".
std::string profile_text(const Calibration_Profile& profile);

}  // namespace orlenta
