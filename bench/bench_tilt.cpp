#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "tilt/stereogram.h"
#include "tilt/zone_targets.h"
#include "tools/tilt_cli.h"

namespace {

using orlenta::Tilt_Query;

// Cubic m-3m (48 operations name each zone's family) or triclinic, at max index 3, the holder
// standing off zero; `limit` degrees on both axes.
Tilt_Query tilt_query(bool cubic, double limit) {
  Tilt_Query query;
  if (cubic) {
    query.crystal.cell = {0.4, 0.4, 0.4, 90, 90, 90};
    query.crystal.system_no = orlenta::system_code::cubic;
    query.zone = {0, 1, 1};
    query.spot = {1, 1, -1};
  } else {
    query.crystal.cell = {0.9, 1.0, 1.1, 80, 105, 95};
    query.crystal.system_no = orlenta::system_code::triclinic;
    query.zone = {1, 2, 3};
    query.spot = {1, 1, -1};
  }
  query.spot_angle_deg = 17;
  query.current = {5, -3};
  query.profile.alpha_axis_deg = 12;
  query.profile.alpha_limit_deg = limit;
  query.profile.beta_limit_deg = limit;
  return query;
}

void run(benchmark::State& bench, const Tilt_Query& query) {
  for ([[maybe_unused]] auto _ : bench) {
    auto targets = orlenta::reachable_zones(query);
    benchmark::DoNotOptimize(targets);
  }
}

void BM_reachable_zones_cubic_default_holder(benchmark::State& bench) {
  run(bench, tilt_query(true, 40));
}

void BM_reachable_zones_cubic_every_zone(benchmark::State& bench) {
  run(bench, tilt_query(true, 90));
}

void BM_reachable_zones_triclinic_every_zone(benchmark::State& bench) {
  run(bench, tilt_query(false, 90));
}

// The stereogram's geometry as the Tilt view draws it afresh on each typed angle: every pole
// up to index 3, nine bands, the net and the holder's reach.
void BM_stereogram_cubic(benchmark::State& bench) {
  const Tilt_Query query = tilt_query(true, 40);
  const std::vector<orlenta::Band_Reflection> bands =
      orlenta::low_index_reflections(query.crystal, 0.0025, 2, 9);
  for ([[maybe_unused]] auto _ : bench) {
    auto picture = orlenta::stereogram(query, bands);
    benchmark::DoNotOptimize(picture);
  }
}

// The whole tool in-process: options, crystal, every zone up to index 3 and the JSON.
void BM_orlenta_tilt_cubic_every_zone(benchmark::State& bench) {
  const std::vector<std::string> arguments = {
      "--system",     "cubic",  "-a",           "0.4", "--zone",        "0,1,1",
      "--spot",       "1,1,-1", "--spot-angle", "17",  "--alpha-limit", "90",
      "--beta-limit", "90",     "--max-index",  "3"};
  for ([[maybe_unused]] auto _ : bench) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = orlenta::run_tilt_cli(arguments, out, err);
    benchmark::DoNotOptimize(status);
  }
}

}  // namespace

BENCHMARK(BM_reachable_zones_cubic_default_holder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_reachable_zones_cubic_every_zone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_reachable_zones_triclinic_every_zone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_orlenta_tilt_cubic_every_zone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stereogram_cubic)->Unit(benchmark::kMillisecond);
