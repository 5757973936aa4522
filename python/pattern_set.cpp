/*
 * Computes the patterns of one request for a list of zones or orientations on several threads and
 * joins them into flat columns. Both public overloads feed compute_set, which gives each thread a
 * contiguous run of items and a Share of its own, so compute_share can write without a lock. After
 * the workers have finished, the shares are read in sequence, which keeps the spots in the order
 * of the items.
 */
#include "python/pattern_set.h"

#include <algorithm>
#include <thread>

#include "physics/compute_pattern.h"
#include "tools/pattern_report.h"

namespace orlenta::python {

namespace {

// One thread's share: its patterns' spots, or the first refusal among them.
struct Share {
  std::vector<std::size_t> counts;
  std::vector<Spot_Row> rows;
  std::size_t refused = 0;
  std::string failure;
};

// Pattern z of the share is `compute(request, items[z])`.
template <class Item, class Compute>
void compute_share(const Pattern_Request& request, std::span<const Item> items,
                   const Compute& compute, Share& share) {
  share.counts.reserve(items.size());
  for (std::size_t z = 0; z < items.size(); ++z) {
    const Pattern_Computation computation = compute(request, items[z]);
    if (!computation.result.failure.empty()) {
      share.refused = z;
      share.failure = computation.result.failure;
      return;
    }
    share.counts.push_back(append_spot_rows(computation, Row_Spacing::left_out, share.rows));
  }
}

// The patterns of `items` in even shares over the threads, joined in order; `name` names the
// items in a refusal.
template <class Item, class Compute>
Pattern_Set compute_set(const Pattern_Request& request, std::span<const Item> items,
                        unsigned threads, const Compute& compute, const std::string& name) {
  // At least one thread even for an empty list, since the count is a divisor below.
  threads = std::max(1U, std::min<unsigned>(threads, static_cast<unsigned>(items.size())));
  std::vector<Share> shares(threads);
  {
    std::vector<std::jthread> workers;
    // Rounded up: 5 items on 4 threads give 2 per thread, so the shares start at 0, 2, 4 and 5 and
    // hold 2, 2, 1 and 0 items. The min calls hold the last start, 3 * 2 = 6, at the end of the
    // list.
    const std::size_t per_thread = (items.size() + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
      const std::size_t first = std::min(items.size(), t * per_thread);
      const std::size_t count = std::min(per_thread, items.size() - first);
      workers.emplace_back([&, first, count, t] {
        compute_share(request, items.subspan(first, count), compute, shares[t]);
      });
    }
  }
  // The jthreads joined when the block above closed; the shares must not be read before that.
  Pattern_Set set;
  set.wavelength_nm = items.empty() ? compute_pattern(request).geometry.wavelength
                                    : compute(request, items.front()).geometry.wavelength;
  std::size_t spots = 0;
  for (const Share& share : shares) {
    spots += share.rows.size();
  }
  set.hkl.reserve(3 * spots);
  set.xy_mm.reserve(2 * spots);
  set.weight.reserve(spots);
  set.allowed.reserve(spots);
  set.offsets.reserve(items.size() + 1);
  std::size_t item = 0;
  for (const Share& share : shares) {
    // Each share stops at its first refusal and shares are read in order, so the first failure met
    // has the lowest index. `item` counts the patterns of the shares before it.
    if (!share.failure.empty()) {
      set.failure =
          name + "[" + std::to_string(item + share.refused) + "]: no pattern: " + share.failure;
      return set;
    }
    std::size_t row = 0;
    for (const std::size_t count : share.counts) {
      for (std::size_t i = 0; i < count; ++i, ++row) {
        const Spot_Row& spot = share.rows[row];
        set.hkl.insert(set.hkl.end(), {spot.h, spot.k, spot.l});
        set.xy_mm.insert(set.xy_mm.end(), {spot.spot.x, spot.spot.y});
        set.weight.push_back(spot.spot.weight);
        set.allowed.push_back(spot.allowed);
      }
      // The column starts with 0, so n patterns give n + 1 entries; a pattern without spots
      // repeats the entry before it.
      set.offsets.push_back(static_cast<std::int64_t>(set.weight.size()));
    }
    item += share.counts.size();
  }
  return set;
}

}  // namespace

Pattern_Set compute_pattern_set(const Pattern_Request& request,
                                std::span<const Beam_Direction> zones, unsigned threads) {
  return compute_set(
      request, zones, threads,
      [](Pattern_Request one, const Beam_Direction& zone) {
        // `one` is a copy, so each thread sets its own zone and the shared request stays as it
        // was.
        one.zone = zone;
        return compute_pattern(one);
      },
      "zones");
}

Pattern_Set compute_pattern_set(const Pattern_Request& request,
                                std::span<const Orientation_Matrix> orientations,
                                unsigned threads) {
  return compute_set(request, orientations, threads, compute_oriented_pattern, "orientations");
}

}  // namespace orlenta::python
