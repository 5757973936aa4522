/*
 * Locates the point about which spots pair up in position and brightness, by voting.
 * find_pattern_centre turns pairs of bright spots into weighted midpoints, gathers them in a
 * sparse grid of cells, then refines the winning cell from the midpoints themselves, with the
 * beam's disc as fallback. friedel_agreement works the other way: it takes a centre as given and
 * scores how well spots find mates mirrored through it. Both judge a pair by brightness_agreement,
 * and neither changes the caller's spots.
 */
#include "image/pattern_centre.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace orlenta {

namespace {

// Cells are numbered within +-2^20 on each axis, far beyond any image, and packed into one key.
constexpr std::int64_t cell_offset = std::int64_t{1} << 20;
constexpr int cell_bits = 21;

std::int64_t cell_index(double coordinate, double cell) {
  // Rounding down keeps cells on both sides of zero apart: -0.4 falls in cell -1, not 0. The clamp
  // leaves one index free at either end, so the neighbours at -1 and +1 still fit the 21 bits of
  // the key.
  return std::clamp(static_cast<std::int64_t>(std::floor(coordinate / cell)), -cell_offset + 1,
                    cell_offset - 2);
}

std::int64_t cell_key(std::int64_t x, std::int64_t y) {
  return ((x + cell_offset) << cell_bits) | (y + cell_offset);
}

}  // namespace

std::optional<Pattern_Centre> find_pattern_centre(std::span<const Found_Spot> spots,
                                                  const std::optional<Beam_Disc>& beam,
                                                  const Centre_Options& options) {
  std::vector<Found_Spot> voters(spots.begin(), spots.end());
  // Sorted so that cutting the list keeps the brightest; 200 spots make 19,900 pairs.
  std::sort(voters.begin(), voters.end(),
            [](const Found_Spot& a, const Found_Spot& b) { return a.intensity > b.intensity; });
  if (voters.size() > options.max_spots) {
    voters.resize(options.max_spots);
  }

  struct Midpoint {
    Pixel_Point at;
    double weight = 0;
  };
  std::vector<Midpoint> midpoints;
  // A disc wider than the search radius widens the search to its own edge. Without a beam the
  // value is not used.
  const double reach = beam ? std::max(options.search_radius_px, beam->radius_px) : 0.0;
  for (std::size_t i = 0; i < voters.size(); ++i) {
    for (std::size_t j = i + 1; j < voters.size(); ++j) {
      const Pixel_Point m{0.5 * (voters[i].x_px + voters[j].x_px),
                          0.5 * (voters[i].y_px + voters[j].y_px)};
      if (beam && std::hypot(m.x_px - beam->x_px, m.y_px - beam->y_px) > reach) {
        continue;
      }
      const double ratio = brightness_agreement(voters[i], voters[j]);
      if (ratio < options.intensity_ratio) {
        continue;
      }
      // Intensities 80 and 100 agree to 0.8 and vote with 0.64; 40 and 100 agree to 0.4 and are
      // dropped at the default ratio.
      midpoints.push_back({m, ratio * ratio});
    }
  }

  // Votes in cells of the tolerance; a place scores the votes of its cell and the eight
  // around it.
  const double cell = std::max(options.tolerance_px, 0.1);
  std::unordered_map<std::int64_t, double> votes;
  for (const Midpoint& m : midpoints) {
    votes[cell_key(cell_index(m.at.x_px, cell), cell_index(m.at.y_px, cell))] += m.weight;
  }
  struct Place {
    std::int64_t x = 0;
    std::int64_t y = 0;
    double score = 0;
  };
  std::vector<Place> places;
  places.reserve(votes.size());
  for (const auto& [key, count] : votes) {
    // Undoes cell_key: x sits above the low 21 bits, y within them.
    const std::int64_t x = (key >> cell_bits) - cell_offset;
    const std::int64_t y = (key & ((std::int64_t{1} << cell_bits) - 1)) - cell_offset;
    double score = 0;
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        // find, not operator[], which would insert empty cells and could rehash the map during
        // this loop over it. Adding the neighbours keeps a cluster that straddles a cell border
        // from losing votes.
        if (auto it = votes.find(cell_key(x + dx, y + dy)); it != votes.end()) {
          score += it->second;
        }
      }
    }
    places.push_back({x, y, score});
  }
  // Best first; of equal scores the first in reading order, so the result does not depend on
  // the map's order.
  std::sort(places.begin(), places.end(), [](const Place& p, const Place& q) {
    if (p.score != q.score) {
      return p.score > q.score;
    }
    return p.y != q.y ? p.y < q.y : p.x < q.x;
  });

  if (!places.empty()) {
    const Place& best_place = places.front();
    // The best place more than a few cells away from the winner.
    constexpr std::int64_t rival_cells = 3;
    double rival = 0;
    // The places are sorted, so the first one far enough away is the strongest rival. Nearer
    // places may share cells with the winner's score and would make it rival itself.
    for (const Place& p : places) {
      if (std::max(std::abs(p.x - best_place.x), std::abs(p.y - best_place.y)) > rival_cells) {
        rival = p.score;
        break;
      }
    }
    // The weighted mean of the midpoints near the winning place, twice, so the stray ones
    // drop out.
    Pixel_Point centre{(static_cast<double>(best_place.x) + 0.5) * cell,
                       (static_cast<double>(best_place.y) + 0.5) * cell};
    int agreeing = 0;
    double spread = 0;
    // At the default tolerance of 1.5 the first pass takes midpoints within 2.25 px of the cell's
    // centre, the second those within 1.5 px of the first mean. A pass that finds none keeps the
    // previous result.
    for (double radius : {1.5 * cell, options.tolerance_px}) {
      double sx = 0;
      double sy = 0;
      double sw = 0;
      int n = 0;
      for (const Midpoint& m : midpoints) {
        if (std::hypot(m.at.x_px - centre.x_px, m.at.y_px - centre.y_px) <= radius) {
          sx += m.weight * m.at.x_px;
          sy += m.weight * m.at.y_px;
          sw += m.weight;
          ++n;
        }
      }
      if (sw > 0) {
        const Pixel_Point mean{sx / sw, sy / sw};
        double squares = 0;
        for (const Midpoint& m : midpoints) {
          const double d = std::hypot(m.at.x_px - centre.x_px, m.at.y_px - centre.y_px);
          if (d <= radius) {
            squares +=
                m.weight * std::pow(std::hypot(m.at.x_px - mean.x_px, m.at.y_px - mean.y_px), 2);
          }
        }
        centre = mean;
        agreeing = n;
        // The weighted variance over n is the variance of the mean: a scatter of 0.6 px among four
        // midpoints gives 0.3 px.
        spread = std::sqrt(squares / sw / n);
      }
    }
    if (agreeing >= options.min_votes) {
      return Pattern_Centre{centre, agreeing, spread,
                            rival >= options.ambiguity_ratio * best_place.score};
    }
  }
  if (beam) {
    return Pattern_Centre{{beam->x_px, beam->y_px}, 0, beam->radius_px, false};
  }
  return std::nullopt;
}

double brightness_agreement(const Found_Spot& a, const Found_Spot& b) {
  // A negative intensity counts as zero, so the ratio cannot fall below 0.
  const double lo = std::max(std::min(a.intensity, b.intensity), 0.0);
  const double hi = std::max(a.intensity, b.intensity);
  return hi > 0 ? lo / hi : 0.0;
}

std::optional<double> friedel_agreement(std::span<const Found_Spot> spots, std::size_t strong,
                                        const Pixel_Point& centre, int width_px, int height_px,
                                        double tolerance_px, double margin_px) {
  // The first n are taken in the order given, so the spots must come sorted brightest first.
  const std::size_t n = std::min(strong, spots.size());
  if (n < 3) {
    return std::nullopt;
  }
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Found_Spot& s = spots[i];
    const double mx = 2 * centre.x_px - s.x_px;
    const double my = 2 * centre.y_px - s.y_px;
    // A spot at the centre is no direct beam, and a mirror outside the image finds no mate.
    if (std::hypot(s.x_px - centre.x_px, s.y_px - centre.y_px) <= 2 * tolerance_px ||
        mx < margin_px || my < margin_px || mx > width_px - 1 - margin_px ||
        my > height_px - 1 - margin_px) {
      continue;
    }
    // Starting at the tolerance bars farther spots. A spot cannot be its own mate: it lies over 2
    // tolerances from the centre, hence over 4 from its mirror.
    double closest = tolerance_px;
    const Found_Spot* mate = nullptr;
    for (const Found_Spot& t : spots) {
      const double d = std::hypot(t.x_px - mx, t.y_px - my);
      if (d <= closest) {
        closest = d;
        mate = &t;
      }
    }
    if (mate) {
      sum += brightness_agreement(s, *mate);
    }
  }
  // Divides by n, skipped and unpaired spots included: agreements of 1.0 and 0.8 among four spots
  // give 0.45.
  return sum / static_cast<double>(n);
}

}  // namespace orlenta
