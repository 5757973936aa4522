// Which of several crystals a spot pattern belongs to.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "image/pattern_image.h"
#include "pattern_indexing/auto_indexing.h"

namespace orlenta {

// Which of several crystals a spot pattern belongs to: each indexed on the one spot search, the
// zones of all ranked together, and a candidate called confident only when it clearly leads.

// One crystal the pattern may belong to.
struct Candidate_Phase {
  std::string name;  // the structure's name, else its file's
  Indexing_Crystal crystal;
};

struct Phase_Options {
  // A zone that meets the acceptance rule may still be a wrong phase's partial fit: it is
  // confident only when its figure of merit is at least this (it explains most of the strong
  // spots and misses few of its own) ...
  double min_figure = 0.5;
  // ... and its ranking score (zone_ranking_score) leads the best zone of every other phase by
  // at least this much.
  double margin = 0.1;
};

// One zone of one phase.
struct Phase_Candidate {
  std::size_t phase = 0;  // into Phase_Identification::phases
  Indexed_Zone zone;
  // What keeps the zone from the acceptance rule of Auto_Index_Options (zone_shortfall, or the
  // ambiguous direct beam); empty when it meets the rule.
  std::string shortfall;
  bool confident = false;
};

struct Phase_Identification {
  Spot_Search search;
  Pixel_Point centre;  // the direct beam chosen before the fits: the spots' alone, one for all
  bool centre_ambiguous = false;
  bool scale_fitted = false;
  std::vector<std::string> phases;  // the names, in the order given
  // The zones of all phases: those that meet the acceptance rule first, then by ranks_before.
  std::vector<Phase_Candidate> candidates;
  bool confident = false;  // the first candidate is confident
  std::string verdict;     // why there is no confident match; empty when there is one
};

// Ranks the indexings of the phases (row-aligned with `names`, each from the same spot search)
// together and marks the confident candidate: the first, when it meets the acceptance rule of
// `options`, its figure of merit reaches the floor and it leads the best zone of every other
// phase by the margin. At most one candidate is confident.
Phase_Identification rank_phases(std::span<const std::string> names,
                                 std::vector<Auto_Index_Result> indexed,
                                 const Auto_Index_Options& options,
                                 const Phase_Options& phase_options = {});

// Indexes the spots (brightest first) for each phase in turn, the query's crystal replaced by
// the phase's, and ranks them (rank_phases). A failure when no phase is given or the query or
// a crystal is malformed.
Result<Phase_Identification> identify_phase_spots(const Spot_Search& search, int width_px,
                                                  int height_px, const Auto_Index_Query& query,
                                                  std::span<const Candidate_Phase> phases,
                                                  const Phase_Options& phase_options = {});

// Finds the spots once, then identify_phase_spots.
Result<Phase_Identification> identify_phase(const Pattern_Image& image,
                                            const Auto_Index_Query& query,
                                            std::span<const Candidate_Phase> phases,
                                            const Phase_Options& phase_options = {});

}  // namespace orlenta
