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
  std::sort(voters.begin(), voters.end(),
            [](const Found_Spot& a, const Found_Spot& b) { return a.intensity > b.intensity; });
  if (voters.size() > options.max_spots) {
    voters.resize(options.max_spots);
  }

  std::vector<Pixel_Point> midpoints;
  for (std::size_t i = 0; i < voters.size(); ++i) {
    for (std::size_t j = i + 1; j < voters.size(); ++j) {
      const Pixel_Point m{0.5 * (voters[i].x_px + voters[j].x_px),
                          0.5 * (voters[i].y_px + voters[j].y_px)};
      if (beam && std::hypot(m.x_px - beam->x_px, m.y_px - beam->y_px) >
                      std::max(options.search_radius_px, beam->radius_px)) {
        continue;
      }
      midpoints.push_back(m);
    }
  }

  // Votes in cells of the tolerance; a place scores the votes of its cell and the eight
  // around it.
  const double cell = std::max(options.tolerance_px, 0.1);
  std::unordered_map<std::int64_t, int> votes;
  for (const Pixel_Point& m : midpoints) {
    ++votes[cell_key(cell_index(m.x_px, cell), cell_index(m.y_px, cell))];
  }
  int best_score = 0;
  Pixel_Point best{};
  for (const auto& [key, count] : votes) {
    const std::int64_t x = (key >> cell_bits) - cell_offset;
    const std::int64_t y = (key & ((std::int64_t{1} << cell_bits) - 1)) - cell_offset;
    int score = 0;
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        if (auto it = votes.find(cell_key(x + dx, y + dy)); it != votes.end()) {
          score += it->second;
        }
      }
    }
    if (score > best_score) {
      best_score = score;
      best = {(static_cast<double>(x) + 0.5) * cell, (static_cast<double>(y) + 0.5) * cell};
    }
  }

  if (best_score >= options.min_votes) {
    // The mean of the midpoints near the winning place, twice, so the stray ones drop out.
    Pixel_Point centre = best;
    int agreeing = 0;
    for (double radius : {1.5 * cell, options.tolerance_px}) {
      double sx = 0;
      double sy = 0;
      int n = 0;
      for (const Pixel_Point& m : midpoints) {
        if (std::hypot(m.x_px - centre.x_px, m.y_px - centre.y_px) <= radius) {
          sx += m.x_px;
          sy += m.y_px;
          ++n;
        }
      }
      if (n > 0) {
        centre = {sx / n, sy / n};
        agreeing = n;
      }
    }
    if (agreeing >= options.min_votes) {
      return Pattern_Centre{centre, agreeing};
    }
  }
  if (beam) {
    return Pattern_Centre{{beam->x_px, beam->y_px}, 0};
  }
  return std::nullopt;
}

}  // namespace orlenta
