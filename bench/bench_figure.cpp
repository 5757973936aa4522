/*
 * Times the stages that turn a computed diffraction pattern into a picture: building the figure,
 * painting it on a raster image and saving it to a file. Two patterns, an everyday and a dense
 * one, are computed on first use and shared by the benchmarks, which receive them as function
 * pointers. Painting and saving build their figure before the loop, so only the drawing or the
 * writing is timed.
 */
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "crystal/crystal_catalogue.h"
#include "figure/figure_renderer.h"
#include "figure/figure_resolution.h"
#include "figure/pattern_figure.h"
#include "figure/save_figure.h"
#include "form_builder.h"
#include "physics/compute_pattern.h"
#include "session/parameter_state.h"
#include "session/state_computation.h"

namespace {

using orlenta::Figure;
using orlenta::Parameter_State;
using orlenta::Whole;

// Keeps the form state beside the result computed from it, since build_pattern_figure takes both
// and they must belong together.
struct Pattern {
  Parameter_State state;
  orlenta::Diffraction_Result result;
};

// Face-centred cubic a = 0.4 nm at 200 kV and 1 m, labels, grid and extinct spots on.
Pattern cubic_face_centred(Whole order, Whole h, Whole k, Whole l, double deviation_percent) {
  // The deviation arrives in percent and is divided down to the fraction the request takes, so
  // 10.0 becomes 0.1.
  Parameter_State state =
      orlenta::test::form_for(orlenta::test::request()
                                  .cubic(0.4, orlenta::lattice_code::face_centred)
                                  .zone(h, k, l)
                                  .voltage(200)
                                  .deviation(deviation_percent / orlenta::percent_per_fraction)
                                  .order(order));
  orlenta::Pattern_Computation pass = orlenta::compute_pattern(state);
  return {state, std::move(pass.result)};
}

// The everyday pattern: [0 0 1], n = 5, 10 %: 25 allowed and 96 extinct spots.
const Pattern& typical() {
  // The static local is computed on the first call and lives until the program ends, so the
  // returned reference stays valid.
  static const Pattern pattern = cubic_face_centred(5, 0, 0, 1, 10.0);
  return pattern;
}

// The densest accepted pattern found: [1 1 0], n = 10, 100 %: 1281 spots, each labelled.
const Pattern& worst() {
  static const Pattern pattern = cubic_face_centred(10, 1, 1, 0, 100.0);
  return pattern;
}

// Taking a function instead of a pattern delays the computation until the benchmark runs;
// registration happens during static initialisation.
void BM_build_pattern_figure(benchmark::State& bench, const Pattern& (*pattern)()) {
  // Called before the loop so that the first-use computation is not timed.
  const Pattern& p = pattern();
  for ([[maybe_unused]] auto _ : bench) {
    Figure figure = orlenta::build_pattern_figure(p.result, p.state);
    benchmark::DoNotOptimize(figure);
  }
}

// The screen canvas: the whole figure at 100 dpi.
void BM_paint_figure_100dpi(benchmark::State& bench, const Pattern& (*pattern)()) {
  const Figure figure = orlenta::build_pattern_figure(pattern().result, pattern().state);
  QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
  for ([[maybe_unused]] auto _ : bench) {
    QPainter painter(&image);
    orlenta::paint_figure(painter, figure, 100.0);
    // Painting must end before the next iteration opens another painter on the same image.
    painter.end();
    benchmark::ClobberMemory();
  }
}

void BM_save_figure_400dpi(benchmark::State& bench, const Pattern& (*pattern)(),
                           const char* extension) {
  const Figure figure = orlenta::build_pattern_figure(pattern().result, pattern().state);
  // The directory is deleted with its contents when this object goes out of scope, so it has to
  // outlive both the loop and the size reading below.
  const QTemporaryDir dir;
  // The suffix is the only thing that tells save_figure which format is wanted.
  const QString path = dir.filePath(QStringLiteral("pattern.") + QString::fromLatin1(extension));
  for ([[maybe_unused]] auto _ : bench) {
    const orlenta::Save_Outcome outcome =
        orlenta::save_figure(figure, path, orlenta::saved_dots_per_inch);
    if (!outcome.ok) {
      bench.SkipWithError(outcome.error.toStdString().c_str());
      // After SkipWithError the loop has to be left explicitly.
      break;
    }
  }
  // Every iteration writes to the same path, so this is the size of the last file saved.
  bench.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}

BENCHMARK_CAPTURE(BM_build_pattern_figure, cubic_F_001_n5, &typical)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_build_pattern_figure, cubic_F_110_n10_dense, &worst)
    ->Unit(benchmark::kMicrosecond);
// Rates and iteration counts follow wall-clock time here, which also covers waiting and work
// outside the main thread's CPU time.
BENCHMARK_CAPTURE(BM_paint_figure_100dpi, cubic_F_001_n5, &typical)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_paint_figure_100dpi, cubic_F_110_n10_dense, &worst)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_save_figure_400dpi, png_cubic_F_001_n5, &typical, "png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_save_figure_400dpi, jpeg_cubic_F_001_n5, &typical, "jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_save_figure_400dpi, tiff_cubic_F_001_n5, &typical, "tif")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_save_figure_400dpi, svg_cubic_F_001_n5, &typical, "svg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_save_figure_400dpi, png_cubic_F_110_n10_dense, &worst, "png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
