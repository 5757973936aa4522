#include "tilt/holder.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

#include "base/units.h"
#include "crystal/snap_component.h"

namespace orlenta {
namespace {

// Angles within this of a limit count as within it; angles this close to 0 are rounding noise
// of an exact 0 and are reported as 0.
constexpr double rounding_deg = 1e-9;

bool is_sign(int sign) {
  return sign == 1 || sign == -1;
}

bool is_limit(double limit) {
  return limit >= 0 && limit <= largest_limit_deg;
}

}  // namespace

Status check_holder_profile(const Holder_Profile& profile) {
  if (!std::isfinite(profile.alpha_axis_deg)) {
    return failure("the alpha axis's angle must be a finite number of degrees");
  }
  if (!is_sign(profile.alpha_sign) || !is_sign(profile.beta_sign)) {
    return failure("a tilt's sign must be 1 or -1");
  }
  if (!is_limit(profile.alpha_limit_deg) || !is_limit(profile.beta_limit_deg)) {
    return failure("a tilt limit must lie within 0 to 90 degrees");
  }
  return {};
}

bool within_limits(const Holder_Profile& profile, const Holder_Angles& angles) {
  return std::fabs(angles.alpha_deg) <= profile.alpha_limit_deg + rounding_deg &&
         std::fabs(angles.beta_deg) <= profile.beta_limit_deg + rounding_deg;
}

Eigen::Vector3d alpha_axis(const Holder_Profile& profile) {
  const double phi = radians(profile.alpha_axis_deg);
  return {std::cos(phi), std::sin(phi), 0.0};
}

Eigen::Vector3d beta_axis(const Holder_Profile& profile) {
  const double phi = radians(profile.alpha_axis_deg);
  return {-std::sin(phi), std::cos(phi), 0.0};
}

Eigen::Matrix3d specimen_rotation(const Holder_Profile& profile, const Holder_Angles& angles) {
  const Eigen::AngleAxisd alpha(profile.alpha_sign * radians(angles.alpha_deg),
                                alpha_axis(profile));
  const Eigen::AngleAxisd beta(profile.beta_sign * radians(angles.beta_deg), beta_axis(profile));
  return alpha.toRotationMatrix() * beta.toRotationMatrix();
}

Holder_Angles angles_to_beam(const Holder_Profile& profile, const Eigen::Vector3d& direction) {
  // On the holder's axes (e1 alpha, e2 beta, e3 = z) R_alpha(A) R_beta(B) v = e3 means
  // R_beta(B) v = R_alpha(-A) e3 = (0, sin A, cos A): the turn about e2 keeps v2, so
  // sin A = v2, and turns (v1, v3) onto (0, cos A).
  const Eigen::Vector3d v = direction.normalized();
  const double v1 = v.dot(alpha_axis(profile));
  const double v2 = std::clamp(v.dot(beta_axis(profile)), -1.0, 1.0);
  const double v3 = v.z();
  const double a = std::asin(v2);
  // Along the beta axis to rounding (a turned direction keeps a few 1e-17 off it) beta is 0.
  constexpr double on_beta_axis = 1e-12;
  const double b = std::hypot(v1, v3) > on_beta_axis ? std::atan2(-v1, v3) : 0.0;
  return {snap_component(profile.alpha_sign * degrees(a), rounding_deg),
          snap_component(profile.beta_sign * degrees(b), rounding_deg)};
}

}  // namespace orlenta
