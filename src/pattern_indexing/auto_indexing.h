// Automatic indexing of a recorded spot pattern: zones found, fitted and accepted or not.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "image/calibration_fit.h"
#include "image/detector_calibration.h"
#include "image/pattern_image.h"
#include "image/spot_finder.h"
#include "indexing/zone_identification.h"
#include "pattern_indexing/spot_net.h"

namespace orlenta {

// How the zones are sought and when the best one is taken as the answer.
struct Auto_Index_Options {
  // How far, relative, the true scale may lie from the given one: zones are sought at scales
  // within it, and a fit outside it is not accepted.
  double scale_uncertainty = 0.1;
  double ratio_tolerance = 0.03;  // of the net's basis lengths, relative
  double angle_tolerance = 3.0;   // between the net's basis vectors, degrees
  int max_index = 8;              // the largest |h|, |k|, |l| of the basis reflections
  Net_Options net;
  int candidates_fitted = 8;       // the best-scoring zones simulated and fitted
  double spot_tolerance_px = 2.0;  // a predicted spot this close to a found one falls on it
  // The direct beam is the net point about which the intensities are most symmetric; it is
  // ambiguous when another one's Friedel agreement comes this close.
  double origin_margin = 0.1;
  // Nets points this far (in the net's longer basis length) from the centre's hint are tried
  // as the direct beam when the centre is not given.
  double origin_search_cells = 2.5;
  // Acceptance: the fit explains at least this share of the strong spots, with at least this
  // many matched spots, at most this share of its simulated intensity in view missing, at most this
  // rms residual, its scale within the uncertainty and the direct beam not ambiguous.
  double min_explained_share = 0.5;
  int min_matched = 6;
  double max_missed_share = 0.5;
  double max_residual_px = 2.0;
  Match_Options match;
};

// What is known about the recording besides the crystal.
struct Auto_Index_Query {
  Indexing_Crystal crystal;
  double accvolt = 200.0;  // kV
  // The nominal scale; without one the scale is fitted and is the result.
  std::optional<double> scale_nm_inv_per_px;
  std::optional<double> pixel_size_mm;  // the detector's, for the implied camera constant
  // The direct beam when known, and within how many px of it the beam may lie; without the
  // uncertainty the centre is a hint only and the beam is sought about it.
  std::optional<Pixel_Point> centre;
  std::optional<double> centre_uncertainty_px;
  bool flip = false;  // the detector mirrors the pattern
  // The lenses' distortion when known (a ring standard's): held fixed, the zones are sought on
  // the spots undistorted and the fitted calibrations carry it.
  Elliptical_Distortion distortion{};
  Spot_Finder_Options spot_finder;
  Auto_Index_Options options;
};

// One zone laid over the pattern.
struct Indexed_Zone {
  Zone_Axis zone;  // of the handedness the fit shows (z and -z give mirrored patterns)
  // The net's basis spots (at the direct beam plus each basis vector) and their reflections.
  std::vector<Pixel_Point> identified_px;
  std::vector<Miller_Index> identified;
  double identification_score = 0.0;   // the ratio and angle misfit of the basis
  Calibration_Fit fit;                 // centre, rotation, scale; matched pairs, rms px
                                       // (on the spots undistorted when a distortion is given)
  int missed = 0;                      // simulated spots in view with no found spot
  double missed_share = 0.0;           // their share of the simulated intensity in view
  int strong = 0;                      // the strong found spots
  int strong_explained = 0;            // of those, matched by the fit
  double figure_of_merit = 0.0;        // strong share explained x (1 - missed share), 0 to 1
  std::optional<double> scale_error;   // fitted / given scale - 1, when a scale was given
  double origin_agreement = 0.0;       // the Friedel agreement about its direct beam
  double camera_constant_nm_mm = 0.0;  // lambda L implied by the fitted scale; 0 without pixel size
  double camera_length_mm = 0.0;       // L implied; 0 without pixel size
};

struct Auto_Index_Result {
  Spot_Search search;
  Pixel_Point centre;             // the direct beam chosen before the fit
  bool centre_ambiguous = false;  // another net point is as likely the direct beam
  bool scale_fitted = false;      // no scale was given: the fitted one is the result
  // Best first: the figure of merit less 0.01 for each unit of |u| + |v| + |w|.
  std::vector<Indexed_Zone> zones;
  bool accepted = false;  // the best zone meets the acceptance rule
  std::string verdict;    // why it was not accepted; empty when it was
};

// What keeps a zone from being accepted by the rule of Auto_Index_Options ("explains only 3 of
// 12 strong spots"); empty when it meets the rule. The direct beam's ambiguity is the search's,
// not the zone's.
std::string zone_shortfall(const Indexed_Zone& zone, const Auto_Index_Options& options);

// The figure of merit less 0.01 for each unit of |u| + |v| + |w|: of two zones that explain the
// pattern nearly as well the simpler is the likelier one.
double zone_ranking_score(const Indexed_Zone& zone);

// The order of Auto_Index_Result::zones: the higher ranking score, then the simpler zone, then
// the smaller residual.
bool ranks_before(const Indexed_Zone& a, const Indexed_Zone& b);

// Finds the spots, then indexes them (auto_index_spots).
Result<Auto_Index_Result> auto_index(const Pattern_Image& image, const Auto_Index_Query& query);

// From spots already found (brightest first): reads the net of the strong spots from their
// differences, takes as the direct beam the net point about which the intensities are most
// symmetric, identifies zones whose reflections match the ratio and angle of the net's basis
// (the scale is not needed), scores each by the spots its net predicts, and fits the best in
// both handednesses (centre, rotation and scale). The best is accepted only by the rule of
// Auto_Index_Options; otherwise the candidates stay, with the verdict. A failure only when
// the query is malformed.
Result<Auto_Index_Result> auto_index_spots(const Spot_Search& search, int width_px, int height_px,
                                           const Auto_Index_Query& query);

}  // namespace orlenta
