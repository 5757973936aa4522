// The direct beam of a recorded pattern: its halo's rings, its first guess, core and disc.
#pragma once

#include <optional>
#include <vector>

#include "image/detector_calibration.h"
#include "image/image_plane.h"
#include "image/spot_finder.h"

namespace orlenta {

// The median of each ring one pixel wide about (cx, cy), out to `reach` pixels.
std::vector<float> ring_medians(const Image_View& plane, double cx, double cy, int reach);

// Takes the ring medians about (cx, cy) off the residual, out to a quarter of the smaller side:
// linear between rings, fading out over the last fifth.
void subtract_rings(Image_Plane& residual, double cx, double cy);

// The first guess of the beam: the centroid of the tiles whose median stands above half the
// highest one (spots do not move a median; the beam's halo does, and a stop's rod only dims
// its own tiles).
Pixel_Point halo_centre(const Tile_Grid& medians);

// The beam's core near the first guess: the brightest pixel within `reach` (of a plateau the
// one nearest the guess), refined as the centroid of the residual above half its peak; the
// guess itself when nothing stands out.
Pixel_Point beam_core(const Image_View& raw, const Image_View& residual, const Pixel_Point& guess,
                      double reach);

// The beam's disc about `centre`: from the ring medians of the image, the ring where they peak
// (the centre itself, or the edge of a stop's rod), and out from there twice the distance to
// where they fall to half that peak, plus two spot widths, at most a twentieth of the smaller
// side; nothing when no ring stands `noise` above the far ones.
std::optional<Beam_Disc> beam_disc(const Pattern_Image& image, const Pixel_Point& centre,
                                   double noise, double spot_sigma);

}  // namespace orlenta
