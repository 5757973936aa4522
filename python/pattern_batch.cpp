#include "python/pattern_batch.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <thread>

#include "python/crystal.h"
#include "python/option_arguments.h"
#include "python/pattern_set.h"
#include "session/state_request.h"
#include "tools/pattern_cli.h"
#include "tools/pattern_options.h"
#include "tools/pattern_report.h"
#include "tools/pattern_state.h"

namespace orlenta::python {

namespace py = pybind11;

namespace {

template <class T>
py::array_t<T> array_of(const std::vector<T>& values, std::vector<py::ssize_t> shape) {
  py::array_t<T> out(shape);
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

}  // namespace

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
