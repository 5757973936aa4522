/*
 * Passes the geometry's frame to the overload that computes the spacing.
 */
#include "physics/plane_spacing.h"

namespace orlenta {

double plane_spacing(const Cell_Geometry& geometry, int h, int k, int l) {
  return plane_spacing(frame_of(geometry), h, k, l);
}

}  // namespace orlenta
