// Two-dimensional net (px) the strong spots of a zone pattern lie on.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "image/detector_calibration.h"
#include "image/spot_finder.h"

namespace orlenta {

// A vector on the image, px (x along a row, y down).
struct Pixel_Vector {
  double x_px = 0.0;
  double y_px = 0.0;
  double length() const;
};

// The two-dimensional net the strong spots of a zone pattern lie on, read from the spots'
// differences alone, so it holds whatever the centre: a reduced basis (|a| <= |b|,
// |a . b| <= |a|^2 / 2) and one point of the net.
struct Spot_Net {
  Pixel_Vector a;
  Pixel_Vector b;
  Pixel_Point point;
  int strong = 0;     // strong spots looked at
  int explained = 0;  // of those, on the net within the tolerance
};

struct Net_Options {
  std::size_t strong_spots = 40;   // the brightest found spots the net is read from
  double tolerance_px = 1.5;       // a spot this close to a net point lies on it
  double min_vector_px = 6.0;      // spots closer than this would overlap
  std::size_t basis_choices = 10;  // the shortest recurring differences tried as basis vectors
};

// The net that holds the largest share of the strong spots' intensity beyond what a net of
// its cell holds by chance (a cell half as large holds the same spots); nothing when fewer than
// three spots or no two recurring differences that span a plane are found.
std::optional<Spot_Net> find_spot_net(std::span<const Found_Spot> spots,
                                      const Net_Options& options = {});

// The net point nearest to p.
Pixel_Point nearest_net_point(const Spot_Net& net, const Pixel_Point& p);

// The net coordinates of p: p = point + i a + j b.
std::array<double, 2> net_coordinates(const Spot_Net& net, const Pixel_Point& p);

}  // namespace orlenta
