/*
 * Binds calibrate_rings to Python: it merges the crystal's options with the caller's keywords,
 * runs the recorded-pattern index in its ring mode and turns the result into nested dicts of
 * arrays. The options are parsed first, then the fit runs without the interpreter lock, and the
 * Python objects are built once the lock is held again. Whether the match is confident decides
 * what is filled in: without it, the values that depend on the scale or the crystal become None.
 */
#include "python/ring_calibration.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "python/checked.h"
#include "python/crystal.h"
#include "python/image_source.h"
#include "python/option_arguments.h"
#include "tools/image_options.h"
#include "tools/index_cli.h"
#include "tools/index_options.h"

namespace orlenta::python {

namespace py = pybind11;

namespace {

// Builds one column by calling `get` on each ring. The unchecked view skips bounds checks, so the
// array's size and the loop must both come from `rings`.
template <class Get>
py::array_t<double> ring_column(const std::vector<Indexed_Ring>& rings, Get get) {
  py::array_t<double> out(static_cast<py::ssize_t>(rings.size()));
  auto view = out.mutable_unchecked<1>();
  for (std::size_t i = 0; i < rings.size(); ++i) {
    view(static_cast<py::ssize_t>(i)) = get(rings[i]);
  }
  return out;
}

// Copies the values into an array that owns its memory, so it outlives the calibration they came
// from.
py::array_t<double> values_array(const std::vector<double>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

// The rings as arrays; with a confident match also their q and, where the crystal has a ring
// there, its d, hkl and phase (NaN, 0 0 0 and `indexed` false where it has none).
py::dict rings_dict(const Ring_Match& match) {
  // Starting at 0 makes `tallest` 0 when there are no rings or no positive height, and the
  // intensities are then 0 instead of a division by zero. Heights of 50 and 200 give 0.25 and 1.
  double tallest = 0.0;
  for (const Indexed_Ring& ring : match.rings) {
    tallest = std::max(tallest, ring.peak.height);
  }
  py::dict out;
  out["radius_px"] =
      ring_column(match.rings, [](const Indexed_Ring& r) { return r.peak.radius_px; });
  out["intensity"] = ring_column(match.rings, [tallest](const Indexed_Ring& r) {
    return tallest > 0 ? r.peak.height / tallest : 0.0;
  });
  // The keys are set to None, not left out, so callers find the same keys with and without a
  // confident match.
  if (!match.confident) {
    for (const char* field : {"q_nm_inv", "d_nm", "hkl", "indexed"}) {
      out[field] = py::none();
    }
    return out;
  }
  out["q_nm_inv"] = ring_column(match.rings, [](const Indexed_Ring& r) { return r.q_nm_inv; });
  out["d_nm"] = ring_column(
      match.rings, [](const Indexed_Ring& r) { return r.ring ? r.ring->d_nm : std::nan(""); });
  const auto count = static_cast<py::ssize_t>(match.rings.size());
  py::array_t<std::int64_t> hkl({count, py::ssize_t{3}});
  py::array_t<bool> indexed(count);
  auto hkl_view = hkl.mutable_unchecked<2>();
  auto indexed_view = indexed.mutable_unchecked<1>();
  for (py::ssize_t i = 0; i < count; ++i) {
    const Indexed_Ring& ring = match.rings[static_cast<std::size_t>(i)];
    const Miller_Index g = ring.ring ? ring.ring->hkl : Miller_Index{0, 0, 0};
    hkl_view(i, 0) = g.h;
    hkl_view(i, 1) = g.k;
    hkl_view(i, 2) = g.l;
    // A ring without a counterpart in the crystal has 0 0 0 in its hkl row, so this flag is what
    // tells the two cases apart.
    indexed_view(i) = ring.ring.has_value();
  }
  out["hkl"] = hkl;
  out["indexed"] = indexed;
  return out;
}

// Bin b of the profile gives entry b of each array. q is the radius times the fitted scale: at
// 0.02 nm^-1 per pixel, a radius of 150 px gives 3 nm^-1.
py::dict profile_dict(const Ring_Calibration& calibration) {
  const Radial_Profile& profile = calibration.fit.profile;
  std::vector<double> radius;
  std::vector<double> q;
  for (std::size_t b = 0; b < profile.intensity.size(); ++b) {
    radius.push_back(profile.radius_px(b));
    q.push_back(profile.radius_px(b) * calibration.match.scale_nm_inv_per_px);
  }
  py::dict out;
  out["radius_px"] = values_array(radius);
  // The py::object wrapper gives both arms of the conditional one type. q is withheld without a
  // confident match because it rests on the fitted scale.
  out["q_nm_inv"] = calibration.match.confident ? py::object(values_array(q)) : py::none();
  out["intensity"] = values_array(profile.intensity);
  out["background"] = values_array(profile.background);
  return out;
}

// Gives None as a whole without a confident match, even though the ellipse was fitted, so a caller
// cannot take the scale from it by mistake.
py::object calibration_of(const Ring_Calibration& calibration) {
  if (!calibration.match.confident) {
    return py::none();
  }
  const Ring_Ellipse& ellipse = calibration.fit.ellipse;
  py::dict out;
  out["centre_px"] = py::make_tuple(ellipse.centre_x_px, ellipse.centre_y_px);
  out["scale_nm_inv_per_px"] = calibration.match.scale_nm_inv_per_px;
  out["ellipticity"] = ellipse.ellipticity();
  out["ellipse_angle_deg"] = ellipse.major_axis_degrees();
  // May be None beside a confident match, since the camera length is optional in its own right.
  out["camera_length_m"] = calibration.camera_length_m
                               ? py::object(py::float_(*calibration.camera_length_m))
                               : py::none();
  return out;
}

}  // namespace

void define_ring_calibration(py::module_& module) {
  module.def(
      "calibrate_rings",
      [](const py::object& source, const Crystal& crystal, const py::kwargs& keywords) {
        // Without this check a caller's rings=False would be silently overwritten by the value set
        // below.
        if (keywords.contains("rings")) {
          throw py::type_error("unexpected keyword 'rings' for calibrate_rings");
        }
        // A copy, because it is replaced by the parsed options below while the Crystal keeps its
        // own for later calls.
        Option_Values given = crystal.given;
        const std::shared_ptr<const Pattern_Image> image = source_image(source, given);
        // The caller's keywords are const, so they are copied into a fresh dict to which rings can
        // be added.
        py::kwargs options;
        for (const auto& [key, value] : keywords) {
          options[key] = value;
        }
        options["rings"] = true;
        given =
            checked([&] { return parse_keywords(index_program(), given, options, unit_keywords); });
        const Ring_Calibration calibration = checked([&] {
          // Other Python threads can run during the fit, so nothing in this lambda may touch a
          // Python object. The lock is taken back when `unlocked` goes out of scope, on a return
          // or an exception, before the dicts below are built.
          const py::gil_scoped_release unlocked;
          const std::optional<Image_Options> image_options = parse_image_options(given);
          return *run_recorded_index(*image_options, given, {}, image).rings;
        });
        const Ring_Match& match = calibration.match;
        py::dict out;
        out["match"] = match.confident ? "confident" : "no confident match";
        out["confident"] = match.confident;
        out["doubt"] = match.confident ? py::none() : py::object(py::str(match.doubt));
        out["phase"] = match.confident ? py::object(py::str(match.phase)) : py::none();
        out["calibration"] = calibration_of(calibration);
        out["rings"] = rings_dict(match);
        out["profile"] = profile_dict(calibration);
        return out;
      },
      py::arg("image"), py::arg("crystal"),
      "calibrate_rings(image, crystal, scale=None, pixel_size_mm=None, voltage_kv=None, "
      "centre=None, scale_tolerance=None)\n\n"
      "The ring calibration of orlenta-index --image --rings: a ring pattern of a polycrystal "
      "(a 2-D array or a path) fitted for its centre and elliptical distortion, its rings "
      "indexed against the crystal and the scale fitted (scale, nm^-1 per pixel, is then a "
      "starting value; with pixel_size_mm and voltage_kv also the camera length). A dict: "
      "'match' ('confident' or 'no confident match'), 'confident', 'doubt' (why not, else "
      "None), 'phase'; 'calibration' (centre_px, scale_nm_inv_per_px, ellipticity, "
      "ellipse_angle_deg, camera_length_m) or None without a confident match; 'rings' as "
      "arrays by radius: radius_px, intensity (relative to the tallest) and, when confident, "
      "q_nm_inv, d_nm, hkl (N x 3) and indexed (NaN and 0 0 0 where no ring of the crystal "
      "lies); 'profile' as arrays: radius_px, q_nm_inv (when confident), intensity and "
      "background. An image without rings raises ValueError with the tool's message.");
}

}  // namespace orlenta::python
