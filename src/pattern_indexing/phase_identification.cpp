/*
 * Indexes one spot pattern against several crystals and decides whether one of them clearly wins.
 * The spots, found once, are indexed for each phase in turn, and the zones of all phases are then
 * pooled in one sorted list. Each zone carries the reason it falls short, and that text, empty or
 * not, drives both the sorting and the confidence test. When the test fails, a verdict in words is
 * built from the same conditions.
 */
#include "pattern_indexing/phase_identification.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace orlenta {

namespace {

constexpr std::string_view ambiguous_beam = "the direct beam is ambiguous";

// The text is cut at 119 characters, so a very long phase name can push the zone or score out of
// the message.
std::string candidate_text(const Phase_Identification& result, const Phase_Candidate& c) {
  std::array<char, 120> text{};
  std::snprintf(text.data(), text.size(), "%s [%d %d %d] (score %.2f)",
                result.phases[c.phase].c_str(), c.zone.zone.u, c.zone.zone.v, c.zone.zone.w,
                zone_ranking_score(c.zone));
  return text.data();
}

// An empty shortfall is the only mark of acceptance, so it must be filled in before candidates are
// sorted or judged.
bool meets_rule(const Phase_Candidate& c) {
  return c.shortfall.empty();
}

// The best zone of each phase other than the first candidate's, by ranks_before whatever the
// rule says of it: the closest rival first.
std::vector<const Phase_Candidate*> rivals(const Phase_Identification& result) {
  std::vector<const Phase_Candidate*> best(result.phases.size(), nullptr);
  for (const Phase_Candidate& c : result.candidates) {
    // Other zones of the leading phase are no rivals: a close second orientation of the same
    // crystal does not cast doubt on the phase.
    if (c.phase != result.candidates.front().phase &&
        (best[c.phase] == nullptr || ranks_before(c.zone, best[c.phase]->zone))) {
      best[c.phase] = &c;
    }
  }
  // The leading phase and phases without zones leave null entries, which must go before the sort
  // dereferences them.
  std::erase(best, nullptr);
  std::stable_sort(best.begin(), best.end(),
                   [](const Phase_Candidate* a, const Phase_Candidate* b) {
                     return ranks_before(a->zone, b->zone);
                   });
  return best;
}

// Why the first candidate is not confident.
std::string verdict_of(const Phase_Identification& result,
                       const std::vector<const Phase_Candidate*>& rival,
                       const Phase_Options& phase_options) {
  const std::string none = "no confident match: ";
  if (result.candidates.empty()) {
    return none + "no zone of any phase matches the net of the found spots";
  }
  const Phase_Candidate& first = result.candidates.front();
  const std::string best = "the best, " + candidate_text(result, first) + ", ";
  if (!meets_rule(first)) {
    return none + best + first.shortfall;
  }
  if (first.zone.figure_of_merit < phase_options.min_figure) {
    std::array<char, 80> text{};
    std::snprintf(text.data(), text.size(),
                  "explains the pattern too little (figure of merit %.2f)",
                  first.zone.figure_of_merit);
    return none + best + text.data();
  }
  // With the rule and the floor passed, only the margin is left, and that test can fail only
  // against a rival.
  return none + best + "leads " + candidate_text(result, *rival.front()) + " too little";
}

}  // namespace

Phase_Identification rank_phases(std::span<const std::string> names,
                                 std::vector<Auto_Index_Result> indexed,
                                 const Auto_Index_Options& options,
                                 const Phase_Options& phase_options) {
  Phase_Identification result;
  result.phases.assign(names.begin(), names.end());
  if (!indexed.empty()) {
    result.search = std::move(indexed.front().search);
    result.centre = indexed.front().centre;
    result.centre_ambiguous = indexed.front().centre_ambiguous;
    result.scale_fitted = indexed.front().scale_fitted;
  }
  for (std::size_t p = 0; p < indexed.size(); ++p) {
    for (Indexed_Zone& zone : indexed[p].zones) {
      Phase_Candidate c{p, std::move(zone), {}, false};
      // Reads c.zone because the loop's zone has already been moved from.
      c.shortfall = zone_shortfall(c.zone, options);
      // The ambiguous beam is given as the reason only when the zone has no shortfall of its own.
      if (c.shortfall.empty() && indexed[p].centre_ambiguous) {
        c.shortfall = std::string(ambiguous_beam);
      }
      result.candidates.push_back(std::move(c));
    }
  }
  // The sort is stable, so ties keep the order of the phases and of the zones within each.
  std::stable_sort(result.candidates.begin(), result.candidates.end(),
                   [](const Phase_Candidate& a, const Phase_Candidate& b) {
                     if (meets_rule(a) != meets_rule(b)) {
                       return meets_rule(a);
                     }
                     return ranks_before(a.zone, b.zone);
                   });
  if (result.candidates.empty()) {
    result.verdict = verdict_of(result, {}, phase_options);
    return result;
  }
  // The rivals point into result.candidates, so they are taken after the sort and the list must
  // not change while they are used.
  const std::vector<const Phase_Candidate*> rival = rivals(result);
  Phase_Candidate& first = result.candidates.front();
  // With a margin of 0.1, a score of 0.72 is not confident against a rival at 0.65 (0.75 needed)
  // but is against one at 0.60. Without a rival the margin is not asked for.
  first.confident =
      meets_rule(first) && first.zone.figure_of_merit >= phase_options.min_figure &&
      (rival.empty() || zone_ranking_score(first.zone) >=
                            zone_ranking_score(rival.front()->zone) + phase_options.margin);
  result.confident = first.confident;
  if (!result.confident) {
    result.verdict = verdict_of(result, rival, phase_options);
  }
  return result;
}

Result<Phase_Identification> identify_phase_spots(const Spot_Search& search, int width_px,
                                                  int height_px, const Auto_Index_Query& query,
                                                  std::span<const Candidate_Phase> phases,
                                                  const Phase_Options& phase_options) {
  if (phases.empty()) {
    return failure("no phase to identify the pattern with");
  }
  // The negated comparisons also reject NaN, which a plain "< 0" would let through.
  if (!(phase_options.margin >= 0) || !(phase_options.min_figure >= 0)) {
    return failure("the phases' margin and figure of merit must be numbers of at least 0");
  }
  std::vector<std::string> names;
  std::vector<Auto_Index_Result> indexed;
  for (const Candidate_Phase& phase : phases) {
    Auto_Index_Query one = query;
    one.crystal = phase.crystal;
    Result<Auto_Index_Result> result = auto_index_spots(search, width_px, height_px, one);
    // One phase that cannot be indexed fails the whole call, and its name tells the caller which.
    if (!result) {
      return failure(phase.name + ": " + result.error());
    }
    names.push_back(phase.name);
    indexed.push_back(std::move(result).value());
  }
  return rank_phases(names, std::move(indexed), query.options, phase_options);
}

Result<Phase_Identification> identify_phase(const Pattern_Image& image,
                                            const Auto_Index_Query& query,
                                            std::span<const Candidate_Phase> phases,
                                            const Phase_Options& phase_options) {
  return identify_phase_spots(find_spots(image, query.spot_finder), image.width(), image.height(),
                              query, phases, phase_options);
}

}  // namespace orlenta
