// The double-tilt holder: its profile on a microscope, its angles and the specimen's rotation.
#pragma once

#include <Eigen/Core>

#include "base/result.h"

namespace orlenta {

// The tilt limits a holder has when none are set, degrees either way.
inline constexpr double default_alpha_limit_deg = 40.0;
inline constexpr double default_beta_limit_deg = 30.0;
// The largest limit taken: beyond a quarter turn the angles that reach a zone are no longer
// unique.
inline constexpr double largest_limit_deg = 90.0;

// How a holder sits on a microscope, in the pattern frame (x right, y up on the screen, z
// towards the electron source). The alpha axis lies in the pattern plane at
// `alpha_axis_deg` counterclockwise from +x; the beta axis at alpha_axis_deg + 90 rides on the
// alpha cradle. A positive angle turns the specimen right-handedly about its axis times the
// axis's sign.
struct Holder_Profile {
  double alpha_axis_deg = 0.0;                       // phi, degrees
  int alpha_sign = 1;                                // +1 or -1
  int beta_sign = 1;                                 // +1 or -1
  double alpha_limit_deg = default_alpha_limit_deg;  // |alpha| at most this, 0..90 degrees
  double beta_limit_deg = default_beta_limit_deg;    // |beta| at most this, 0..90 degrees
};

// Nothing when the signs are +1 or -1, the axis angle finite and the limits within 0..90
// degrees; otherwise the rule broken.
Status check_holder_profile(const Holder_Profile& profile);

// The holder's two angles, degrees.
struct Holder_Angles {
  double alpha_deg = 0.0;
  double beta_deg = 0.0;
};

// Whether both angles lie within the profile's limits (to a rounding of 1e-9 degrees).
bool within_limits(const Holder_Profile& profile, const Holder_Angles& angles);

// The alpha and beta axes as they are at alpha = beta = 0, unit vectors in the pattern frame.
Eigen::Vector3d alpha_axis(const Holder_Profile& profile);
Eigen::Vector3d beta_axis(const Holder_Profile& profile);

// The specimen's rotation in the pattern frame at `angles`, from its place at alpha = beta =
// 0: R = R_alpha(alpha) R_beta(beta), both about the axes as they are at zero, since beta rides
// on the alpha cradle.
Eigen::Matrix3d specimen_rotation(const Holder_Profile& profile, const Holder_Angles& angles);

// The angles that turn `direction` (pattern frame, as it lies at alpha = beta = 0, any length
// but zero) onto +z, towards the source, with |alpha| <= 90 degrees: the only such angles for
// limits within a quarter turn. beta lies in -180..180 degrees; a direction along the beta axis
// is reached with beta = 0. An angle within 1e-9 degrees of 0 is given as 0.
Holder_Angles angles_to_beam(const Holder_Profile& profile, const Eigen::Vector3d& direction);

}  // namespace orlenta
