/*
 * Adds a Python function that computes many diffraction patterns in one call. The zones or
 * matrices are first copied from numpy into C++ vectors, then the keywords are checked by running
 * a single pattern, and one request built from them serves the whole batch. The heavy work runs
 * with the GIL released, so everything that touches Python objects happens before or after it. The
 * result goes back as a dict of flat arrays, and bad options, shapes or a failed set raise
 * ValueError.
 */
#include "python/pattern_batch.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <span>
#include <string>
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

// The product of `shape` must equal the number of values, since the copy writes them all into the
// new buffer without a check. Values are laid out row by row: with shape {spots, 3}, values 3 to 5
// form row 1.
template <class T>
py::array_t<T> array_of(const std::vector<T>& values, std::vector<py::ssize_t> shape) {
  py::array_t<T> out(shape);
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

// The options of the keywords, checked as one pattern's: along `zone`, the first of many.
Option_Values checked_options(const Crystal& crystal, const py::kwargs& keywords,
                              const std::string& zone) {
  try {
    const Option_Values given =
        parse_keywords(pattern_program(), crystal.given, keywords, unit_keywords);
    // The zone goes into a copy used for the trial run alone; the caller gets the options without
    // it.
    Option_Values one = given;
    one["zone"] = zone;
    // Released only now, because parse_keywords reads Python objects. Leaving the scope takes the
    // GIL back, also when the run throws.
    const py::gil_scoped_release unlocked;
    run_pattern_pass(one, parse_output_settings(one));
    return given;
  } catch (const Cli_Error& error) {
    throw py::value_error(error.what());
  }
}

std::vector<Beam_Direction> zone_rows(const py::object& zones) {
  const auto array =
      py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(zones);
  // ensure() gives a null array when the conversion fails, so that test must come before ndim(). A
  // 0 x 3 array passes and yields no directions.
  if (!array || array.ndim() != 2 || array.shape(1) != 3) {
    throw py::value_error("zones: expected an M x 3 array of [u, v, w]");
  }
  std::vector<Beam_Direction> directions(static_cast<std::size_t>(array.shape(0)));
  // Element access through this view has no bounds checks; the shape test above keeps the indices
  // valid.
  const auto view = array.unchecked<2>();
  for (std::size_t z = 0; z < directions.size(); ++z) {
    const auto r = static_cast<py::ssize_t>(z);
    directions[z] = Beam_Direction{view(r, 0), view(r, 1), view(r, 2)};
  }
  return directions;
}

// Tests the shape alone, not whether each matrix is a rotation. The copy keeps numpy's index
// order, matrix, row, column, and lets the computation read the values without the GIL.
std::vector<Orientation_Matrix> orientation_rows(const py::object& orientations) {
  const auto array =
      py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(orientations);
  if (!array || array.ndim() != 3 || array.shape(1) != 3 || array.shape(2) != 3) {
    throw py::value_error("orientations: expected an M x 3 x 3 array of rotation matrices");
  }
  std::vector<Orientation_Matrix> matrices(static_cast<std::size_t>(array.shape(0)));
  const auto view = array.unchecked<3>();
  for (std::size_t z = 0; z < matrices.size(); ++z) {
    for (std::size_t row = 0; row < 3; ++row) {
      for (std::size_t column = 0; column < 3; ++column) {
        matrices[z][row][column] = view(static_cast<py::ssize_t>(z), static_cast<py::ssize_t>(row),
                                        static_cast<py::ssize_t>(column));
      }
    }
  }
  return matrices;
}

// Needs the GIL, as it creates Python objects. A failure recorded in the set is raised before its
// arrays are read.
py::dict set_dict(const Pattern_Set& set) {
  if (!set.failure.empty()) {
    throw py::value_error(set.failure);
  }
  const auto spots = static_cast<py::ssize_t>(set.weight.size());
  std::vector<std::int64_t> index(set.weight.size());
  // Spells out for each spot which pattern it belongs to: offsets 0, 2, 5 give index 0, 0, 1, 1,
  // 1. A pattern without spots has two equal offsets and fills nothing; writing z + 1 < size keeps
  // empty offsets from wrapping below zero.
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
}

}  // namespace

void define_pattern_batch(py::module_& module) {
  module.def(
      "patterns",
      [](const Crystal& crystal, const py::object& zones, const py::object& threads,
         const py::object& orientations, const py::kwargs& keywords) {
        // Equal when both are missing and when both are given, so one test refuses either case.
        if (zones.is_none() == orientations.is_none()) {
          throw py::type_error("patterns takes zones or orientations, one of the two");
        }
        // The arrays set the directions here. Presence is what counts, so even zone=None is
        // refused, though parse_keywords would skip it.
        for (const char* option : {"zone", "zone_uvtw", "image", "four_index"}) {
          if (keywords.contains(option)) {
            throw py::type_error(std::string("unexpected keyword '") + option + "' for patterns");
          }
        }
        if (!orientations.is_none() && keywords.contains("tilt")) {
          throw py::type_error(
              "unexpected keyword 'tilt' for patterns of orientations: the "
              "matrices hold the whole turn");
        }
        // hardware_concurrency() may return 0 when the number of cores is unknown, hence the
        // minimum of 1.
        const unsigned count = threads.is_none() ? std::max(1U, std::thread::hardware_concurrency())
                                                 : threads.cast<unsigned>();
        // The options are checked along `zone` ("h,k,l"); the set is computed without the GIL.
        const auto set_of = [&](const auto& items, const std::string& zone) {
          // Comes first, so that a bad option raises before the batch starts.
          const Option_Values given = checked_options(crystal, keywords, zone);
          const Pattern_Request request = request_from_state(
              state_from_options(given, crystal.structure ? &*crystal.structure : nullptr));
          // Declared outside the block below so that it outlives the GIL release; set_dict runs
          // once the GIL is held again.
          Pattern_Set set;
          {
            const py::gil_scoped_release unlocked;
            set = compute_pattern_set(request, std::span(items), count);
          }
          return set_dict(set);
        };
        if (orientations.is_none()) {
          const std::vector<Beam_Direction> directions = zone_rows(zones);
          // With no zones, front() would be undefined, so the default request's zone stands in and
          // the options are still checked.
          const Beam_Direction first =
              directions.empty() ? Pattern_Request{}.zone : directions.front();
          return set_of(directions, std::to_string(first.h) + "," + std::to_string(first.k) + "," +
                                        std::to_string(first.l));
        }
        // This zone serves the option check only; the matrices give the directions. The temporary
        // vector lives until set_of returns, which covers the span taken of it.
        return set_of(orientation_rows(orientations), "0,0,1");
      },
      py::arg("crystal"), py::arg("zones") = py::none(), py::arg("threads") = py::none(),
      py::kw_only(), py::arg("orientations") = py::none(),
      "patterns(crystal, zones=M x 3 array | orientations=M x 3 x 3 array, voltage_kv=..., "
      "camera_m=..., deviation=..., order=..., threads=None)\n\n"
      "The geometric patterns of many zones or orientations at once, over all cores: flat arrays "
      "hkl (N x 3), xy_mm (N x 2), weight, allowed, with index (the row of each spot's zone or "
      "matrix) and offsets (spots offsets[z]..offsets[z + 1] are pattern z's). Zones give the "
      "same numbers as pattern(...) zone by zone.\n\n"
      "An orientation O is a rotation taking the crystal's Cartesian axes (x along a, y in the "
      "a-b plane towards b, z completing a right-handed frame) to the pattern's (x and y of "
      "xy_mm, z along the beam): v_pattern = O @ v_crystal. Its last row is the beam direction "
      "in crystal axes, its first two the screen's x and y. A matrix whose last row runs along "
      "the zone [u, v, w] gives that zone's pattern turned in the screen's plane. Each matrix "
      "must be a rotation (orthonormal rows within 1e-6, determinant +1); zone and tilt do "
      "not apply.");
}

}  // namespace orlenta::python
