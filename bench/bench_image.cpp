#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dm_writer.h"
#include "image/calibration_fit.h"
#include "image/display_mapping.h"
#include "image/pattern_centre.h"
#include "image/read_pattern_image.h"
#include "image/spot_finder.h"
#include "image/tiff_io.h"
#include "random_zones.h"
#include "recording_simulator.h"
#include "synthetic_pattern.h"

namespace {

using namespace orlenta;

constexpr int large_side_px = 4096;
constexpr int indexing_side_px = 2048;

// A 16-bit pattern of a cubic zone filling a square image of `side` pixels.
struct Bench_Pattern {
  test::Random_Zone zone;
  Synthetic_Setup setup;
  double nominal_scale = 0;
  Pattern_Image image;
};

Bench_Pattern bench_pattern(int side, orlenta::Whole system, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bench_Pattern p;
  p.zone = test::random_zone(random, system);
  p.nominal_scale = test::nominal_scale(p.zone, side, 12.0 * side / 512);
  p.setup.width_px = p.setup.height_px = side;
  p.setup.truth = {side / 2.0 + 13.3, side / 2.0 - 7.8, 23.4, p.nominal_scale * 1.021, false};
  p.setup.spot_sigma_px = 1.5 * side / 512;
  p.setup.beam_sigma_px = 4.0 * side / 512;
  p.setup.diffuse_length_px = 80.0 * side / 512;
  p.setup.seed = seed;
  p.image = render_synthetic_pattern(p.zone.spots, p.setup);
  return p;
}

// Writes `bytes` to a temporary file once and gives its path.
std::string temporary_file(const std::string& name, const std::vector<std::byte>& bytes) {
  const std::string path = "/tmp/orlenta_bench_" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

const Bench_Pattern& large_pattern() {
  static const Bench_Pattern pattern = bench_pattern(large_side_px, system_code::cubic, 4);
  return pattern;
}

// A line of /proc/self/status in MiB: "VmRSS" the resident memory now, "VmHWM" its peak.
double status_mib(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') {
      return std::stod(line.substr(key.size() + 1)) / 1024.0;  // stated in kB
    }
  }
  return 0.0;
}

// The resident memory one read adds at its peak, in MiB. Large blocks are mapped and returned
// on release (a fixed threshold: glibc's own rises after the first large release), the heap is
// trimmed and the kernel's peak reset first.
double peak_read_mib(const std::string& path) {
  constexpr int mapped_from_bytes = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, mapped_from_bytes);
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = status_mib("VmRSS");
  {
    const Result<Pattern_Image> image = read_pattern_image_file(path);
    benchmark::DoNotOptimize(image);
  }
  return status_mib("VmHWM") - before;
}

void open_file(benchmark::State& bench, const std::string& path) {
  bench.counters["peak_MiB"] = peak_read_mib(path);
  for ([[maybe_unused]] auto _ : bench) {
    Result<Pattern_Image> image = read_pattern_image_file(path);
    if (!image) {
      bench.SkipWithError(image.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(image);
  }
}

// The 4k pattern written as a 16-bit TIFF of strips of `rows_per_strip` rows; its path.
std::string tiff_file(const std::string& name, Tiff_Compression compression, int rows_per_strip) {
  const std::vector<std::byte> pixels = uint16_pixels(large_pattern().image);
  return temporary_file(name, write_tiff({large_side_px, large_side_px, Pixel_Type::uint16, pixels},
                                         compression, rows_per_strip)
                                  .value());
}

void BM_open_tiff_4k_uint16(benchmark::State& bench) {
  static const std::string path = tiff_file("4k.tif", Tiff_Compression::none, 64);
  open_file(bench, path);
}

// One strip for the whole image, as many acquisition programs write it; stored or deflated.
void BM_open_tiff_4k_uint16_one_strip(benchmark::State& bench) {
  static const std::string path =
      tiff_file("4k_one_strip.tif", Tiff_Compression::none, large_side_px);
  open_file(bench, path);
}

void BM_open_tiff_4k_uint16_deflate_one_strip(benchmark::State& bench) {
  static const std::string path =
      tiff_file("4k_deflate_one_strip.tif", Tiff_Compression::deflate, large_side_px);
  open_file(bench, path);
}

void BM_open_dm4_4k_uint16(benchmark::State& bench) {
  const std::vector<std::byte> pixels = uint16_pixels(large_pattern().image);
  static const std::string path =
      temporary_file("4k.dm4", write_dm({large_side_px, large_side_px, Pixel_Type::uint16, pixels,
                                         Pixel_Calibration{0.01, 0.01, "1/nm"}},
                                        {Dm_Version::dm4, false, true})
                                   .value());
  open_file(bench, path);
}

void BM_display_4k_logarithmic(benchmark::State& bench) {
  const Pattern_Image& image = large_pattern().image;
  for ([[maybe_unused]] auto _ : bench) {
    const Display_Mapping mapping{auto_contrast(image), Display_Curve::logarithmic};
    std::vector<std::uint8_t> greys = display_greys(image, mapping);
    benchmark::DoNotOptimize(greys);
  }
}

// Spot finding, centre, rotation search and fit of one 2k x 2k pattern, per lattice system.
void BM_find_and_fit_2k(benchmark::State& bench) {
  const Bench_Pattern pattern =
      bench_pattern(indexing_side_px, bench.range(0), static_cast<std::uint32_t>(bench.range(0)));
  double centre_error = 0;
  int matched = 0;
  for ([[maybe_unused]] auto _ : bench) {
    const Spot_Search search = find_spots(pattern.image);
    const std::optional<Pattern_Centre> centre =
        find_pattern_centre(search.spots, search.direct_beam);
    if (!centre) {
      bench.SkipWithError("no centre");
      break;
    }
    const Detector_Calibration start{centre->centre.x_px, centre->centre.y_px, 0,
                                     pattern.nominal_scale, false};
    Search_Options options;
    options.tolerance_px = 5.0 * indexing_side_px / 512;
    options.match.start_tolerance_px = 8.0 * indexing_side_px / 512;
    const Result<Spot_Match> match =
        search_calibration(search.spots, pattern.zone.spots, start, options);
    if (!match) {
      bench.SkipWithError(match.error().c_str());
      break;
    }
    centre_error = std::hypot(match->fit.calibration.centre_x_px - pattern.setup.truth.centre_x_px,
                              match->fit.calibration.centre_y_px - pattern.setup.truth.centre_y_px);
    matched = match->fit.matched;
    benchmark::DoNotOptimize(match);
  }
  bench.counters["centre_error_px"] = centre_error;
  bench.counters["matched"] = matched;
}

void BM_find_spots_2k(benchmark::State& bench) {
  const Bench_Pattern pattern = bench_pattern(indexing_side_px, system_code::cubic, 7);
  for ([[maybe_unused]] auto _ : bench) {
    Spot_Search search = find_spots(pattern.image);
    benchmark::DoNotOptimize(search);
  }
}

// Spot finding and the centre on a recording with halo, clipped beam and strongest spots and
// Poisson noise, at 1k and 4k; the spots found and the centre's error go with the time.
// Release, one global noise level and fixed sizes: 32 ms and 618 ms, the centre 109 px and
// 1310 px off, 197 and 452 spots (the true ones in view: about 180). Local noise, rings,
// sizes from the spots: 33 ms and 621 ms, the centre within 0.02 px, 186 and 187 spots.
void BM_find_spots_recorded(benchmark::State& bench) {
  test::Sim_Setup setup;
  setup.side_px = static_cast<int>(bench.range(0));
  setup.variant = test::Sim_Variant::saturated;
  setup.seed = 17;
  const test::Sim_Recording rec = test::simulate_recording(test::silicon(), {0, 1, 1}, setup);
  std::size_t found = 0;
  double centre_error = 0;
  for ([[maybe_unused]] auto _ : bench) {
    const Spot_Search search = find_spots(rec.image);
    const std::optional<Pattern_Centre> centre =
        find_pattern_centre(search.spots, search.direct_beam);
    found = search.spots.size();
    centre_error = centre ? std::hypot(centre->centre.x_px - rec.centre_x_px,
                                       centre->centre.y_px - rec.centre_y_px)
                          : -1.0;
    benchmark::DoNotOptimize(search);
  }
  bench.counters["spots"] = static_cast<double>(found);
  bench.counters["centre_error_px"] = centre_error;
}

BENCHMARK(BM_open_tiff_4k_uint16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_tiff_4k_uint16_one_strip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_tiff_4k_uint16_deflate_one_strip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_dm4_4k_uint16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_display_4k_logarithmic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_spots_2k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_spots_recorded)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_and_fit_2k)
    ->DenseRange(system_code::triclinic, system_code::cubic)
    ->Unit(benchmark::kMillisecond);

}  // namespace
