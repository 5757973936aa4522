#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/tiff_io.h"
#include "pattern_indexing/zone_simulation.h"
#include "tools/index_cli.h"

#include "large_pattern_options.h"
#include "pattern_indexing/auto_indexing.h"
#include "synthetic_indexing.h"

namespace {

using namespace orlenta;

constexpr int side_px = 2048;
constexpr int reference_side_px = 512;

// A 2k x 2k recording of a random zone of one lattice system, drawn as the tests draw their
// 512 x 512 ones with every length in pixels scaled by four.
test::Synthetic_Case large_case(Whole system, std::uint32_t seed) {
  constexpr double stretch = static_cast<double>(side_px) / reference_side_px;
  std::mt19937 random(seed);
  test::Synthetic_Case c;
  c.zone = test::random_zone(random, system);
  c.nominal_scale = test::nominal_scale(c.zone, side_px, 12.0 * stretch);
  c.setup.width_px = c.setup.height_px = side_px;
  c.setup.truth = {side_px / 2.0 + 41.3, side_px / 2.0 - 27.8, 23.4, c.nominal_scale * 1.021,
                   false};
  c.setup.spot_sigma_px = 1.5 * stretch;
  c.setup.beam_sigma_px = 4.0 * stretch;
  c.setup.diffuse_length_px = 80.0 * stretch;
  c.setup.seed = seed;
  c.image = render_synthetic_pattern(c.zone.spots, c.setup);
  return c;
}

// Spot finding, centre, zone identification, simulation and fit of one 2k x 2k pattern.
void BM_auto_index_2k(benchmark::State& bench) {
  const test::Synthetic_Case c =
      large_case(bench.range(0), static_cast<std::uint32_t>(17 + bench.range(0)));
  Auto_Index_Query query;
  query.crystal = test::crystal_of(c.zone);
  query.accvolt = test::zone_accvolt_kv;
  query.scale_nm_inv_per_px = c.nominal_scale;
  widen_for_2k(query);
  bool zone_found = false;
  double centre_error = 0;
  for ([[maybe_unused]] auto _ : bench) {
    const Result<Auto_Index_Result> indexed = auto_index(c.image, query);
    if (!indexed) {
      bench.SkipWithError(indexed.error().c_str());
      break;
    }
    if (indexed->zones.empty()) {
      bench.SkipWithError(indexed->verdict.c_str());
      break;
    }
    const Indexed_Zone& best = indexed->zones.front();
    zone_found = test::same_zone(c.zone, best.zone);
    centre_error = test::placement_error(c, best, query.crystal, 8).centre_px;
    benchmark::DoNotOptimize(indexed);
  }
  bench.counters["zone_found"] = zone_found ? 1 : 0;
  bench.counters["centre_error_px"] = centre_error;
}

// orlenta-index --image on a 16-bit TIFF of face-centred cubic a = 0.4 nm along [1 1 0], the
// same pattern at every size (its lengths in pixels grow with the side), from the file to the
// JSON. Release build, one core: 1k 75 ms and 4k 1316 ms when the spots were searched for
// twice (once for the centre, once to index); 50 ms and 810 ms with one search.
void BM_index_image_cli(benchmark::State& bench) {
  const int side = static_cast<int>(bench.range(0));
  const double stretch = side / 512.0;
  const double nominal = 0.05 / stretch;
  Indexing_Crystal crystal;
  crystal.cell = {0.4, 0.4, 0.4, 90, 90, 90};
  crystal.system_no = system_code::cubic;
  crystal.bravais = lattice_code::face_centred;
  Synthetic_Setup setup;
  setup.width_px = setup.height_px = side;
  setup.truth = {side / 2.0 + 4.3 * stretch, side / 2.0 - 2.4 * stretch, 23.0, nominal * 1.02,
                 false};
  setup.spot_sigma_px = 1.5 * stretch;
  setup.beam_sigma_px = 4.0 * stretch;
  setup.diffuse_length_px = 80.0 * stretch;
  const Result<Zone_Simulation> zone = simulate_zone(
      crystal, 200, Zone_Axis{1, 1, 0}, std::hypot(side, side) * setup.truth.scale_nm_inv_per_px);
  const Pattern_Image image = render_synthetic_pattern(zone->spots, setup);
  const Result<std::vector<std::byte>> file =
      write_tiff({side, side, Pixel_Type::uint16, uint16_pixels(image)});
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orlenta_bench_" + std::to_string(side) + ".tif");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file->data()),
             static_cast<std::streamsize>(file->size()));
  const std::vector<std::string> arguments = {
      "--image",  path.string(), "--scale",   std::to_string(nominal),
      "--system", "cubic",       "--lattice", "F",
      "--a",      "0.4",         "--voltage", "200"};
  bool accepted = false;
  for ([[maybe_unused]] auto _ : bench) {
    std::ostringstream out;
    std::ostringstream err;
    benchmark::DoNotOptimize(run_index_cli(arguments, out, err));
    accepted = out.str().find("\"accepted\": true") != std::string::npos;
  }
  bench.counters["accepted"] = accepted ? 1 : 0;
  std::filesystem::remove(path);
}

BENCHMARK(BM_index_image_cli)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_auto_index_2k)
    ->DenseRange(system_code::triclinic, system_code::cubic)
    ->Unit(benchmark::kMillisecond);

}  // namespace
