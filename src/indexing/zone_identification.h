// Identifying the zone axis of a pattern from two or three measured spots.
#pragma once

#include <cstddef>
#include <vector>

#include "base/result.h"
#include "crystal/crystal_catalogue.h"
#include "crystal/laue_class.h"
#include "crystal/miller_index.h"
#include "crystal/reciprocal_metric.h"
#include "crystal/unit_cell.h"
#include "indexing/absence_rule.h"
#include "indexing/measured_spots.h"

namespace orlenta {

// The crystal a pattern is indexed against.
struct Indexing_Crystal {
  Unit_Cell cell;
  Whole system_no = system_code::triclinic;
  Whole bravais = lattice_code::primitive;
  // Forbidden reflections; empty: the centring of `bravais`. A structure's space group can
  // take its place.
  Absence_Rule is_absent;
  // The Laue group (or its generators) on (h k l); empty: the holohedry of the lattice system
  // (lattice_laue_class). A structure's point group can take its place.
  std::vector<Index_Operation> laue_operations;
};

struct Indexing_Tolerances {
  double radius_fraction = 0.03;  // |R predicted - R measured| / R measured
  double angle = 2.0;             // |angle predicted - angle measured|, degrees
  // The largest |h|, |k|, |l| tried; the reflections are besides limited to |g| the largest
  // measured R allows.
  int max_index = 12;
};

// How candidates are ordered.
struct Indexing_Ranking {
  // The measured spots 1 and 2 are the two shortest non-collinear spots of the pattern, as is
  // the usual practice, so no allowed spot lies inside the cell they span: candidates that
  // would put spots there come after those that do not (they are still listed).
  bool spots_span_cell = true;
  // Added to the residual per unit of |u| + |v| + |w| for the score: of two zones that fit
  // nearly as well the simpler is the likelier one on a microscope. 0 ranks by the residual
  // alone.
  double simplicity_weight = 0.05;
};

// The candidates a search returns unless told otherwise: more than a list shows.
inline constexpr std::size_t default_max_candidates = 50;

struct Zone_Query {
  Indexing_Crystal crystal;
  double accvolt = 200.0;      // kV
  double camera_length = 1.0;  // m
  Measured_Spots spots;
  Indexing_Tolerances tolerances;
  Indexing_Ranking ranking;
  // The most candidates returned, the best; the search holds no more than these, so that
  // wide tolerances cost neither memory nor much time.
  std::size_t max_candidates = default_max_candidates;
};

// One indexing of the measured spots.
struct Zone_Candidate {
  Zone_Axis zone;                   // g1 x g2 in lowest terms (see zone_of)
  std::vector<Miller_Index> spots;  // the reflection of each measured spot, in the order given
  std::vector<double> radii;        // their predicted R, mm
  std::vector<double> angles;       // the predicted angles, as the measured ones, degrees
  // The sum of squares of the relative R errors over the R tolerance and the angle errors
  // over the angle tolerance; at most the number of measured values.
  double residual = 0.0;
  // residual + simplicity_weight (|u| + |v| + |w|).
  double score = 0.0;
  // Allowed reflections that lie inside the cell spanned by spots 1 and 2: the pattern would
  // show them between the measured spots, which is not so when the two shortest
  // non-collinear spots were measured.
  int inner_spots = 0;
};

// The best `max_candidates` indexings of the spots within the tolerances, one for each set of
// solutions that the Laue group maps onto each other, best first: fewest inner spots (when the
// spots span the cell), then the smallest score, then, for scores equal to rounding, the
// simpler zone (smaller |u| + |v| + |w|). Absent reflections are never used. Of equivalent
// solutions the one shown has its zone with the fewest negative components, then the largest w, v,
// u. A failure for a cell that is no cell, a camera that gives no wavelength, unknown codes,
// malformed spots or tolerances, Laue operations that form no point group, or no candidates asked
// for.
Result<std::vector<Zone_Candidate>> identify_zone(const Zone_Query& query);

// The crystal's Laue group, all its operations: its own operations closed into a group, else
// the holohedry of its lattice. A failure for unknown codes, operations that form no point
// group, or one that does not keep the lengths of the cell's reflections.
Result<std::vector<Index_Operation>> laue_group_of(const Indexing_Crystal& crystal,
                                                   const Reciprocal_Metric& metric);

// Whether an operation on (h k l) keeps the lengths of the cell's reflections: a symmetry of
// the metric, which an operation of another cell or setting is not.
bool keeps_metric(const Reciprocal_Metric& metric, const Index_Operation& op);

}  // namespace orlenta
