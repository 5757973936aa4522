#include "python/pattern_set.h"

#include <algorithm>
#include <thread>

#include "physics/compute_pattern.h"
#include "tools/pattern_report.h"

namespace orlenta::python {

namespace {

// One thread's share: its zones' spots, or the first refusal among them.
struct Share {
  std::vector<std::size_t> counts;
  std::vector<Spot_Row> rows;
  std::size_t refused = 0;
  std::string failure;
};

void compute_share(Pattern_Request request, std::span<const Beam_Direction> zones, Share& share) {
  share.counts.reserve(zones.size());
  for (std::size_t z = 0; z < zones.size(); ++z) {
    request.zone = zones[z];
    const Pattern_Computation computation = compute_pattern(request);
    if (!computation.result.failure.empty()) {
      share.refused = z;
      share.failure = computation.result.failure;
      return;
    }
    const std::vector<Spot_Row> rows = spot_rows(computation);
    share.counts.push_back(rows.size());
    share.rows.insert(share.rows.end(), rows.begin(), rows.end());
  }
}

}  // namespace

Pattern_Set compute_pattern_set(const Pattern_Request& request,
                                std::span<const Beam_Direction> zones, unsigned threads) {
  threads = std::max(1U, std::min<unsigned>(threads, static_cast<unsigned>(zones.size())));
  std::vector<Share> shares(threads);
  {
    std::vector<std::jthread> workers;
    const std::size_t per_thread = (zones.size() + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
      const std::size_t first = std::min(zones.size(), t * per_thread);
      const std::size_t count = std::min(per_thread, zones.size() - first);
      workers.emplace_back(compute_share, request, zones.subspan(first, count),
                           std::ref(shares[t]));
    }
  }
  Pattern_Set set;
  Pattern_Request first = request;
  if (!zones.empty()) {
    first.zone = zones.front();
  }
  set.wavelength_nm = compute_pattern(first).geometry.wavelength;
  std::size_t zone = 0;
  for (const Share& share : shares) {
    if (!share.failure.empty()) {
      set.failure =
          "zones[" + std::to_string(zone + share.refused) + "]: no pattern: " + share.failure;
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
      set.offsets.push_back(static_cast<std::int64_t>(set.weight.size()));
    }
    zone += share.counts.size();
  }
  return set;
}

}  // namespace orlenta::python
