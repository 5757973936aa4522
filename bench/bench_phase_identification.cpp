#include <benchmark/benchmark.h>

#include <array>
#include <string_view>
#include <vector>

#include "large_pattern_options.h"
#include "pattern_indexing/phase_identification.h"
#include "phase_recordings.h"
#include "powder/structure_crystal.h"
#include "structure/read_cif.h"
#include "structure_request.h"

namespace {

using namespace orlenta;

constexpr int side_px = 2048;
constexpr double stretch = side_px / 512.0;

struct Phases {
  std::vector<Crystal_Structure> structures;
  std::vector<Candidate_Phase> candidates;
};

Phases four_phases() {
  Phases out;
  for (std::string_view cif :
       {test::aluminium_cif, test::rock_salt_cif, test::magnesium_cif, test::rutile_cif}) {
    out.structures.push_back(read_cif_text(cif).value());
  }
  for (const Crystal_Structure& s : out.structures) {
    out.candidates.push_back({s.name, pass_crystal(test::request_for(s, {0, 0, 1}, 3), &s)});
  }
  return out;
}

// The tests' 512 x 512 recordings at 2k: the spots four times as far apart and as wide.
Auto_Index_Query large_query(double scale) {
  Auto_Index_Query query;
  query.accvolt = 200;
  query.scale_nm_inv_per_px = scale * 1.03;
  query.options.scale_uncertainty = 0.05;
  widen_for_2k(query);
  return query;
}

// Which of aluminium, rock salt, magnesium and rutile a 2k x 2k pattern is (argument: the
// phase drawn, along [1 0 1] for the others and [0 1 1] for the cubic ones): one spot search,
// four indexings. Release build, one core: 206-267 ms, each named confidently; one crystal on
// a cubic 2k pattern (BM_auto_index_2k/7) takes 167-254 ms.
void BM_identify_phase_2k(benchmark::State& bench) {
  const Phases phases = four_phases();
  const auto drawn = static_cast<std::size_t>(bench.range(0));
  test::Phase_Recording r;
  r.side_px = side_px;
  r.zone = drawn < 2 ? std::array<int, 3>{0, 1, 1} : std::array<int, 3>{1, 0, 1};
  r.scale_nm_inv_per_px /= stretch;
  r.spot_sigma_px *= stretch;
  r.centre_x_px = r.centre_y_px = side_px / 2.0 + 21.5;
  r.rotation_deg = 17.0;
  const Pattern_Image image = test::phase_recording(phases.structures[drawn], r);
  const Auto_Index_Query query = large_query(r.scale_nm_inv_per_px);
  bool named = false;
  for ([[maybe_unused]] auto _ : bench) {
    const Result<Phase_Identification> found = identify_phase(image, query, phases.candidates);
    named = found && found->confident && found->candidates.front().phase == drawn;
    benchmark::DoNotOptimize(found);
  }
  bench.counters["named"] = named ? 1 : 0;
}

BENCHMARK(BM_identify_phase_2k)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
