#include "python/pattern_batch.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <thread>

#include "control/state_request.h"
#include "physics/compute_pattern.h"
#include "python/crystal.h"
#include "python/option_arguments.h"
#include "tools/pattern_cli.h"
#include "tools/pattern_options.h"
#include "tools/pattern_report.h"
#include "tools/pattern_state.h"

namespace orlenta::python {

namespace py = pybind11;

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

template <class T>
py::array_t<T> array_of(const std::vector<T>& values, std::vector<py::ssize_t> shape) {
  py::array_t<T> out(shape);
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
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

void define_pattern_batch(py::module_& module) {
  module.def(
      "patterns",
      [](const Crystal& crystal,
         const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& zones,
         const py::object& threads, const py::kwargs& keywords) {
        if (zones.ndim() != 2 || zones.shape(1) != 3) {
          throw py::value_error("zones: expected an M x 3 array of [u, v, w]");
        }
        for (const char* option : {"zone", "zone_uvtw", "image", "four_index"}) {
          if (keywords.contains(option)) {
            throw py::type_error(std::string("unexpected keyword '") + option + "' for patterns");
          }
        }
        const Option_Values given = [&] {
          try {
            return parse_keywords(pattern_program(), crystal.given, keywords, unit_keywords);
          } catch (const Cli_Error& error) {
            throw py::value_error(error.what());
          }
        }();
        std::vector<Beam_Direction> directions(static_cast<std::size_t>(zones.shape(0)));
        const auto view = zones.unchecked<2>();
        for (std::size_t z = 0; z < directions.size(); ++z) {
          const auto r = static_cast<py::ssize_t>(z);
          directions[z] = Beam_Direction{view(r, 0), view(r, 1), view(r, 2)};
        }
        const unsigned count = threads.is_none() ? std::max(1U, std::thread::hardware_concurrency())
                                                 : threads.cast<unsigned>();
        Pattern_Set set;
        try {
          const py::gil_scoped_release unlocked;
          // The options are checked as one pattern's, along the first zone.
          if (!directions.empty()) {
            Option_Values one = given;
            const Beam_Direction& zone = directions.front();
            one["zone"] = std::to_string(zone.h) + "," + std::to_string(zone.k) + "," +
                          std::to_string(zone.l);
            run_pattern_pass(one, parse_output_settings(one));
          }
          set = compute_pattern_set(request_from_state(state_from_options(
                                        given, crystal.structure ? &*crystal.structure : nullptr)),
                                    directions, count);
        } catch (const Cli_Error& error) {
          throw py::value_error(error.what());
        }
        if (!set.failure.empty()) {
          throw py::value_error(set.failure);
        }
        const auto spots = static_cast<py::ssize_t>(set.weight.size());
        std::vector<std::int64_t> index(set.weight.size());
        for (std::size_t z = 0; z + 1 < set.offsets.size(); ++z) {
          std::fill(index.begin() + set.offsets[z], index.begin() + set.offsets[z + 1],
                    static_cast<std::int64_t>(z));
        }
        py::array_t<bool> allowed(spots);
        std::copy(set.allowed.begin(), set.allowed.end(), allowed.mutable_data());
        py::dict out;
        out["offsets"] = array_of(set.offsets, {static_cast<py::ssize_t>(set.offsets.size())});
        out["index"] = array_of(index, {spots});
        out["hkl"] = array_of(set.hkl, {spots, 3});
        out["xy_mm"] = array_of(set.xy_mm, {spots, 2});
        out["weight"] = array_of(set.weight, {spots});
        out["allowed"] = allowed;
        out["wavelength_nm"] = set.wavelength_nm;
        return out;
      },
      py::arg("crystal"), py::arg("zones"), py::arg("threads") = py::none(),
      "patterns(crystal, zones=M x 3 array, voltage_kv=..., camera_m=..., deviation=..., "
      "order=..., threads=None)\n\n"
      "The geometric patterns of many zones at once, over all cores: flat arrays hkl (N x 3), "
      "xy_mm (N x 2), weight, allowed, with index (the zone row of each spot) and offsets "
      "(spots offsets[z]..offsets[z + 1] are zone z's). The same numbers as pattern(...) "
      "zone by zone.");
}

}  // namespace orlenta::python
