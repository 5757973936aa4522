/*
 * Finds the scale that lays a crystal's ring list on the measured radii. Each phase's rings are
 * merged into lines, pairs of a strong peak and an early line propose scales, and each proposal is
 * scored and refined. The best score over all phases wins; its lines index the peaks, and the
 * limits in the options decide whether it is confident. The lines must stand in increasing q,
 * since both the merging and the nearest-line search rely on it.
 */
#include "powder/ring_matching.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace orlenta {
namespace {

// Rings of one crystal closer in q than this fraction are one line of the pattern.
constexpr double line_merge = 1e-4;
// The strongest measured rings and the crystal's first lines that propose scales.
constexpr std::size_t proposing_peaks = 5;
// Together with the peaks this gives at most 5 x 12 = 60 proposals for each phase, however long
// its ring list is.
constexpr std::size_t proposing_lines = 12;
constexpr int refinement_rounds = 4;

// Rings at one q: the strongest names the line; their intensities add.
struct Line {
  double q = 0.0;
  double intensity = 0.0;
  Powder_Ring strongest;
};

// Expects the rings by increasing q. A line keeps the q of its first ring and later rings are
// compared with that, so a chain of close rings cannot drift: a line begun at q = 5 takes rings up
// to about 5.0005.
std::vector<Line> lines_of(const std::vector<Powder_Ring>& rings) {
  std::vector<Line> lines;
  for (const Powder_Ring& ring : rings) {
    if (!lines.empty() && ring.q_nm_inv - lines.back().q <= line_merge * ring.q_nm_inv) {
      Line& line = lines.back();
      line.intensity += ring.intensity;
      // Compared with the strongest single ring, not with the sum in line.intensity; on a tie the
      // earlier ring keeps the name.
      if (ring.intensity > line.strongest.intensity) {
        line.strongest = ring;
      }
      continue;
    }
    lines.push_back({ring.q_nm_inv, ring.intensity, ring});
  }
  return lines;
}

// The line nearest q, when within the tolerance.
const Line* nearest_line(const std::vector<Line>& lines, double q, double tolerance) {
  // Only the first line at or above q and the one before it can be nearest. When q lies below the
  // first line, end() stands in for the missing neighbour and is skipped.
  const auto after = std::lower_bound(lines.begin(), lines.end(), q,
                                      [](const Line& line, double v) { return line.q < v; });
  const Line* best = nullptr;
  double best_error = tolerance;
  for (auto it : {after, after == lines.begin() ? lines.end() : after - 1}) {
    if (it == lines.end()) {
      continue;
    }
    // The error is relative to the line's q, so the window widens outward: at a tolerance of 0.006
    // a line at 5 takes 4.97 to 5.03.
    const double error = std::abs(q - it->q) / it->q;
    if (error <= best_error) {
      best_error = error;
      best = &*it;
    }
  }
  return best;
}

struct Scored {
  double scale = 0.0;
  double explained = 0.0;
  double present = 0.0;
  int matched_lines = 0;
  // A product, so that both fractions must be high: a dense crystal that explains every peak but
  // shows few of its own lines gets 1.0 x 0.3 = 0.3.
  double score() const { return explained * present; }
};

// Peaks and weights run in parallel: weights[j] belongs to peaks[j].
struct Measured {
  std::vector<Ring_Peak> peaks;  // the rings asked to be explained
  std::vector<double> weights;
  double outermost_px = 0.0;
};

// Scores one scale from both sides: how much of the measured weight falls on a line, and how much
// of the expected line height is found. Weights 1, 0.5 and 0.5 with the last unmatched give
// explained = 1.5 / 2 = 0.75.
Scored evaluate(const Measured& measured, const std::vector<Line>& lines, double scale,
                const Ring_Match_Options& options) {
  Scored scored;
  scored.scale = scale;
  double total = 0.0;
  // Lines are told apart by their address in `lines`, so two peaks on one line count as one
  // matched line.
  std::vector<const Line*> found;
  for (std::size_t j = 0; j < measured.peaks.size(); ++j) {
    total += measured.weights[j];
    const Line* line =
        nearest_line(lines, scale * measured.peaks[j].radius_px, options.q_tolerance);
    if (line) {
      scored.explained += measured.weights[j];
      if (std::find(found.begin(), found.end(), line) == found.end()) {
        found.push_back(line);
      }
    }
  }
  scored.explained = total > 0 ? scored.explained / total : 0.0;
  scored.matched_lines = static_cast<int>(found.size());
  // The azimuthal mean height of a ring goes as its intensity over its circumference.
  const double q_from = scale * options.searched_from_px;
  // The tolerance widens the outer limit, so that a line just beyond the outermost peak is still
  // expected.
  const double q_to = scale * measured.outermost_px * (1 + options.q_tolerance);
  double highest = 0.0;
  for (const Line& line : lines) {
    if (line.q >= q_from && line.q <= q_to) {
      highest = std::max(highest, line.intensity / line.q);
    }
  }
  double expected = 0.0;
  double seen = 0.0;
  for (const Line& line : lines) {
    const double height = line.intensity / line.q;
    // A line too faint to be expected adds to neither sum, even when a peak matches it.
    if (line.q < q_from || line.q > q_to || height < options.min_relative_intensity * highest) {
      continue;
    }
    expected += height;
    if (std::find(found.begin(), found.end(), &line) != found.end()) {
      seen += height;
    }
  }
  // With no line in the measured range nothing is expected; present, and with it the score, is
  // then 0.
  scored.present = expected > 0 ? seen / expected : 0.0;
  return scored;
}

// The least-squares scale through the origin of the matched rings, repeated while the
// matches settle.
Scored refine(const Measured& measured, const std::vector<Line>& lines, Scored scored,
              const Ring_Match_Options& options) {
  // Each round looks the matches up afresh, as a moved scale can gain or lose rings. The scale is
  // sum(q r) / sum(r^2): radii 100 and 200 matched to q = 2.00 and 4.02 give 1004 / 50000 =
  // 0.02008.
  for (int round = 0; round < refinement_rounds; ++round) {
    double qr = 0.0;
    double rr = 0.0;
    for (const Ring_Peak& peak : measured.peaks) {
      const Line* line = nearest_line(lines, scored.scale * peak.radius_px, options.q_tolerance);
      if (line) {
        qr += line->q * peak.radius_px;
        rr += peak.radius_px * peak.radius_px;
      }
    }
    // Without a match there is nothing to fit; the score so far stands and a division by zero is
    // avoided.
    if (rr <= 0) {
      break;
    }
    scored = evaluate(measured, lines, qr / rr, options);
  }
  return scored;
}

std::string percent(double fraction) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.0f %%", 100 * fraction);
  return text.data();
}

}  // namespace

Result<Ring_Match> match_rings(std::span<const Ring_Peak> peaks, std::span<const Ring_Phase> phases,
                               const Ring_Match_Options& options) {
  if (peaks.empty()) {
    return failure("no rings to index");
  }
  double tallest = 0.0;
  for (const Ring_Peak& peak : peaks) {
    tallest = std::max(tallest, peak.height);
  }
  Measured measured;
  for (const Ring_Peak& peak : peaks) {
    // A radius of 0 would later be the divisor of a proposed scale.
    if (peak.height >= options.min_relative_height * tallest && peak.radius_px > 0) {
      // The square root lifts the faint rings: one at 4 % of the tallest height weighs 0.2.
      measured.peaks.push_back(peak);
      // The weak rings count, but less than the strong.
      measured.weights.push_back(std::sqrt(peak.height / tallest));
      measured.outermost_px = std::max(measured.outermost_px, peak.radius_px);
    }
  }
  std::vector<std::size_t> by_height(measured.peaks.size());
  for (std::size_t j = 0; j < by_height.size(); ++j) {
    by_height[j] = j;
  }
  // Sorting indices leaves the peaks in their given order, which the indexed rings of the result
  // keep.
  std::sort(by_height.begin(), by_height.end(), [&](std::size_t a, std::size_t b) {
    return measured.peaks[a].height > measured.peaks[b].height;
  });

  struct Candidate {
    std::size_t phase = 0;
    Scored scored;
  };
  std::vector<Candidate> candidates;
  std::vector<std::vector<Line>> phase_lines;
  for (std::size_t p = 0; p < phases.size(); ++p) {
    phase_lines.push_back(lines_of(phases[p].rings));
    const std::vector<Line>& lines = phase_lines.back();
    for (std::size_t j = 0; j < std::min(proposing_peaks, by_height.size()); ++j) {
      for (std::size_t i = 0; i < std::min(proposing_lines, lines.size()); ++i) {
        const double scale = lines[i].q / measured.peaks[by_height[j]].radius_px;
        // With a start of 0.02 and a spread of 0.1, proposals from 0.018 to 0.022 pass. The
        // proposal is tested, not the refined scale, which may end slightly outside.
        if (options.scale_start &&
            std::abs(scale / *options.scale_start - 1) > options.scale_spread) {
          continue;
        }
        candidates.push_back(
            {p, refine(measured, lines, evaluate(measured, lines, scale, options), options)});
      }
    }
  }
  if (candidates.empty()) {
    return failure(options.scale_start
                       ? "no ring of the crystals fits a measured ring near the given scale"
                       : "no crystal with rings to index against");
  }
  // The first of equal scores is taken, so on a tie the earlier phase wins.
  const auto best = std::max_element(
      candidates.begin(), candidates.end(),
      [](const Candidate& a, const Candidate& b) { return a.scored.score() < b.scored.score(); });

  Ring_Match match;
  match.phase = phases[best->phase].name;
  match.scale_nm_inv_per_px = best->scored.scale;
  match.explained = best->scored.explained;
  match.present = best->scored.present;
  match.score = best->scored.score();
  match.matched_rings = best->scored.matched_lines;
  for (const Candidate& other : candidates) {
    // Many pairings refine to the same solution and must not count as its rivals. At a tolerance
    // of 0.006, scales of the same phase within 1.2 % of the best are taken as one.
    const bool same_scale =
        other.phase == best->phase &&
        std::abs(other.scored.scale / best->scored.scale - 1) <= 2 * options.q_tolerance;
    if (!same_scale) {
      match.runner_up = std::max(match.runner_up, other.scored.score());
    }
  }
  const std::vector<Line>& lines = phase_lines[best->phase];
  double squares = 0.0;
  int matched = 0;
  for (const Ring_Peak& peak : measured.peaks) {
    Indexed_Ring indexed;
    indexed.peak = peak;
    indexed.q_nm_inv = match.scale_nm_inv_per_px * peak.radius_px;
    if (const Line* line = nearest_line(lines, indexed.q_nm_inv, options.q_tolerance)) {
      indexed.ring = line->strongest;
      const double error = indexed.q_nm_inv / line->q - 1;
      squares += error * error;
      ++matched;
    }
    match.rings.push_back(indexed);
  }
  // One degree of freedom goes to the fitted scale, hence matched - 1. Three errors of 0.002 give
  // sqrt(0.000012 / 2) / sqrt(3), about 0.0014. A single match shows no scatter, so the
  // uncertainty is then set to 1, the whole scale.
  match.scale_uncertainty =
      matched > 1 ? std::sqrt(squares / (matched - 1)) / std::sqrt(static_cast<double>(matched))
                  : 1.0;

  // The first test that fails names the doubt, and an empty doubt is what makes the match
  // confident. With a ratio of 0.7 and a score of 0.9, a rival above 0.63 is enough for doubt.
  if (match.explained < options.min_explained) {
    match.doubt = "the crystal explains only " + percent(match.explained) + " of the rings";
  } else if (match.present < options.min_present) {
    match.doubt = "only " + percent(match.present) + " of the crystal's strong rings are seen";
  } else if (match.matched_rings < options.min_matched_rings) {
    match.doubt = "only " + std::to_string(match.matched_rings) + " rings match";
  } else if (match.runner_up > options.runner_up_ratio * match.score) {
    match.doubt = "another scale or crystal fits almost as well";
  }
  match.confident = match.doubt.empty();
  return match;
}

}  // namespace orlenta
