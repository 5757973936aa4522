// Indexing measured rings against the ring lists of crystals, and the scale (nm^-1/px).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "image/ring_profile.h"
#include "powder/powder_rings.h"

namespace orlenta {

// A crystal whose rings a recorded pattern may show.
struct Ring_Phase {
  std::string name;
  std::vector<Powder_Ring> rings;  // by increasing q
};

struct Ring_Match_Options {
  // A starting scale (nm^-1 per px): only scales within start x (1 -+ scale_spread) are tried.
  std::optional<double> scale_start;
  double scale_spread = 0.1;
  // Rings were searched from this radius (px) outward: a crystal's rings inside it are not
  // asked to be present.
  double searched_from_px = 0.0;
  // A measured ring is a crystal's ring when their q agree to this fraction.
  double q_tolerance = 0.006;
  // Rings fainter than this fraction of the strongest measured one are not asked to be explained.
  double min_relative_height = 0.02;
  // Predicted rings fainter than this fraction of the strongest in the measured range are not
  // asked to be present.
  double min_relative_intensity = 0.05;
  // Confident only when the explained and the present fractions reach these, at least
  // min_matched_rings different rings match, and every other scale or phase scores at most
  // runner_up_ratio of the best.
  double min_explained = 0.8;
  double min_present = 0.75;
  int min_matched_rings = 3;
  double runner_up_ratio = 0.7;
};

// A measured ring and the crystal's ring that explains it.
struct Indexed_Ring {
  Ring_Peak peak;
  double q_nm_inv = 0.0;            // measured: scale x radius
  std::optional<Powder_Ring> ring;  // the crystal's ring, when one lies within tolerance
};

struct Ring_Match {
  std::string phase;
  double scale_nm_inv_per_px = 0.0;  // least squares through the matched rings
  double scale_uncertainty = 0.0;    // relative standard error of the scale
  // The measured rings at least min_relative_height of the tallest, by increasing radius.
  std::vector<Indexed_Ring> rings;
  int matched_rings = 0;
  // The fraction of the measured rings' height the crystal explains, and the fraction of the
  // crystal's expected azimuthal heights (intensity / q) in the measured range found.
  double explained = 0.0;
  double present = 0.0;
  double score = 0.0;  // explained x present
  // The best score of another scale (off by more than twice the tolerance) or another phase.
  double runner_up = 0.0;
  bool confident = false;
  std::string doubt;  // why it is not confident; empty when it is
};

// Indexes the measured rings against the ring lists of the phases: every pairing of one of the
// strongest measured rings with one of a crystal's first rings proposes a scale; each is
// scored, the best refined by least squares, and called confident only by the rule of the
// options. A failure when there are no measured rings or no phase with rings.
Result<Ring_Match> match_rings(std::span<const Ring_Peak> peaks, std::span<const Ring_Phase> phases,
                               const Ring_Match_Options& options = {});

}  // namespace orlenta
