#pragma once

#include <optional>
#include <vector>

#include "control/result.h"
#include "image/calibration_fit.h"
#include "image/detector_calibration.h"
#include "image/pattern_image.h"
#include "image/spot_finder.h"
#include "indexing/miller_index.h"
#include "indexing/zone_identification.h"

namespace orlenta {

struct Auto_Index_Options {
  // How far the true scale may lie from the given one, relative: widens the radius tolerance
  // of the zone identification by as much.
  double scale_uncertainty = 0.04;
  double radius_tolerance = 0.02;   // relative, besides the scale's uncertainty
  double angle_tolerance = 3.0;     // degrees
  std::size_t indexing_spots = 40;  // the brightest found spots that may form triples
  int triples = 4;                  // triples of short spots handed to the identification
  int candidates_per_triple = 6;    // the best zones of each triple
  int candidates_fitted = 12;       // distinct zones simulated and fitted
  // A found spot and the mirror of another through the centre this close (px) are a pair g, -g.
  double friedel_tolerance_px = 2.0;
  // The first guess of the centre is refined from mates this far (px) from their mirrors.
  double centre_search_px = 8.0;
  // Simulated spots that fall in view but on no found spot count against a zone with this
  // weight per spot, against 1 per matched spot: a zone with a denser net than the pattern
  // matches every found spot too.
  double missed_weight = 0.5;
  Match_Options match;
};

// What is known about the recording besides the crystal.
struct Auto_Index_Query {
  Indexing_Crystal crystal;
  double accvolt = 200.0;               // kV
  double scale_nm_inv_per_px = 0.0;     // the nominal scale, refined by the fit
  std::optional<double> pixel_size_mm;  // the detector's, for the implied camera constant
  std::optional<Pixel_Point> centre;    // the direct beam when known; found otherwise
  bool flip = false;                    // the detector mirrors the pattern
  Spot_Finder_Options spot_finder;
  Auto_Index_Options options;
};

// One zone laid over the pattern.
struct Indexed_Zone {
  Zone_Axis zone;  // of the handedness the fit shows (z and -z give mirrored patterns)
  // The spots that identified the zone: their found positions and reflections.
  std::vector<Pixel_Point> identified_px;
  std::vector<Miller_Index> identified;
  double identification_score = 0.0;   // Zone_Candidate::score of that triple
  Calibration_Fit fit;                 // centre, rotation, scale; matched pairs, rms px
  int missed = 0;                      // simulated spots in view with no found spot
  double camera_constant_nm_mm = 0.0;  // lambda L implied by the fitted scale; 0 without pixel size
  double camera_length_mm = 0.0;       // L implied; 0 without pixel size
};

struct Auto_Index_Result {
  Spot_Search search;
  Pixel_Point centre;               // given or found, refined by the Friedel pairs, before the fit
  std::vector<Indexed_Zone> zones;  // best first: matched - missed_weight missed, then residual
};

// Finds the spots and the centre, identifies zones from triples of short strong spots (each
// spot's g measured as half the distance to its Friedel mate when it has one, which does not
// depend on the centre), simulates each candidate zone in both handednesses and fits centre,
// rotation and scale that lay its allowed spots onto the found ones. A failure when the query
// is malformed, fewer than three non-collinear spots are found, or no zone fits.
Result<Auto_Index_Result> auto_index(const Pattern_Image& image, const Auto_Index_Query& query);

// The same from spots already found (brightest first) and the direct beam's disc.
Result<Auto_Index_Result> auto_index_spots(const Spot_Search& search, int width_px, int height_px,
                                           const Auto_Index_Query& query);

}  // namespace orlenta
