// The orlenta Python module: the tools' computations as calls, on the same code and checks.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "crystal/four_index.h"
#include "figure/pattern_figure.h"
#include "figure/ring_figure.h"
#include "image/spot_finder.h"
#include "python/checked.h"
#include "python/crystal.h"
#include "python/image_array.h"
#include "python/image_source.h"
#include "python/option_arguments.h"
#include "python/pattern_batch.h"
#include "python/phase_crystals.h"
#include "python/ring_calibration.h"
#include "session/name_setting.h"
#include "tools/cli_options.h"
#include "tools/image_options.h"
#include "tools/image_report.h"
#include "tools/index_cli.h"
#include "tools/index_options.h"
#include "tools/index_report.h"
#include "tools/pattern_cli.h"
#include "tools/pattern_image.h"
#include "tools/pattern_options.h"
#include "tools/pattern_report.h"
#include "tools/pattern_state.h"
#include "tools/ring_report.h"
#include "tools/tilt_cli.h"
#include "tools/tilt_options.h"

namespace py = pybind11;

namespace orlenta::python {

namespace {

// The pattern options the module takes in other ways: the format of the text and the image file.
constexpr std::array<std::string_view, 3> writer_options{"format", "output", "dpi"};

// The names are looked up before any parsing, so the caller gets a TypeError that names the
// keyword. compute calls this first, which covers both pattern and figure: with dpi=300 the loop
// stops at dpi and nothing is computed.
void refuse_writer_options(const py::kwargs& keywords) {
  for (const std::string_view option : writer_options) {
    if (keywords.contains(std::string(option))) {
      throw py::type_error("unexpected keyword '" + std::string(option) +
                           "': the arrays take the place of --format, figure(...).save of " +
                           "--output and --dpi");
    }
  }
}

// A computed pattern, its per-spot fields as arrays.
struct Pattern {
  // The crystal's options with the call's keywords on top. They are kept as texts because
  // save_pattern parses them again together with its path and resolution.
  Option_Values given;
  // Parsed from the options above. Its four_index switch decides later whether hkil is given as an
  // array or as None.
  Output_Settings settings;
  // The whole result of the computation, with its optional parts (structure, annotation, dynamical
  // intensities, rings) empty when the options did not lead to them. The properties only read it.
  Pattern_Pass pass;
  // One row for each spot, made once. Row i of every array built from these rows is the same spot,
  // so the order must not change between them.
  std::vector<Spot_Row> rows;
};

// Computes a pattern in two stages, first the keywords and then the physics, and turns a tool's
// refusal in either stage into a ValueError.
Pattern compute(const Crystal& crystal, const py::kwargs& keywords) {
  refuse_writer_options(keywords);
  Pattern pattern;
  // The keywords are Python objects, so they are turned into option texts while the lock is still
  // held.
  pattern.given = checked(
      [&] { return parse_keywords(pattern_program(), crystal.given, keywords, unit_keywords); });
  // From here on only C++ values are used, so other Python threads may run. When a tool throws,
  // the release object inside this body is destroyed first, so the lock is held again by the time
  // the exception is translated.
  checked([&] {
    const py::gil_scoped_release unlocked;
    pattern.settings = parse_output_settings(pattern.given);
    pattern.pass = run_pattern_pass(pattern.given, pattern.settings);
    pattern.rows = spot_rows(pattern.pass.computation);
    return 0;
  });
  return pattern;
}

// Makes a one-dimensional array with one element for each row. T is the numpy element type and
// field picks the value, so T = bool gives a boolean array even if the field is of another type.
template <class T, class Field>
py::array_t<T> column(const std::vector<Spot_Row>& rows, Field field) {
  py::array_t<T> out(static_cast<py::ssize_t>(rows.size()));
  auto view = out.template mutable_unchecked<1>();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    view(static_cast<py::ssize_t>(i)) = static_cast<T>(field(rows[i]));
  }
  return out;
}

// The same for a container that already holds one value for each spot. The values are copied, so
// the array stays valid when the pattern is gone and changing it does not alter the pattern.
template <class T, class Values>
py::array_t<T> vector_column(const Values& values) {
  py::array_t<T> out(static_cast<py::ssize_t>(values.size()));
  auto view = out.template mutable_unchecked<1>();
  for (std::size_t i = 0; i < values.size(); ++i) {
    view(static_cast<py::ssize_t>(i)) = static_cast<T>(values[i]);
  }
  return out;
}

// A pattern without spots gives an array of shape 0 x 3 rather than a flat empty one, so code that
// takes columns from it still works.
py::array_t<std::int64_t> hkl_array(const std::vector<Spot_Row>& rows) {
  py::array_t<std::int64_t> out({static_cast<py::ssize_t>(rows.size()), py::ssize_t{3}});
  auto view = out.mutable_unchecked<2>();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto r = static_cast<py::ssize_t>(i);
    view(r, 0) = rows[i].h;
    view(r, 1) = rows[i].k;
    view(r, 2) = rows[i].l;
  }
  return out;
}

// The redundant third index i = -(h + k) goes between k and l, so h k l = 1 1 0 becomes the row 1
// 1 -2 0. The indices are narrowed to int because that is what Miller_Index is built from here.
py::array_t<std::int64_t> hkil_array(const std::vector<Spot_Row>& rows) {
  py::array_t<std::int64_t> out({static_cast<py::ssize_t>(rows.size()), py::ssize_t{4}});
  auto view = out.mutable_unchecked<2>();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Miller_Bravais_Index g = four_index(Miller_Index{
        static_cast<int>(rows[i].h), static_cast<int>(rows[i].k), static_cast<int>(rows[i].l)});
    const auto r = static_cast<py::ssize_t>(i);
    view(r, 0) = g.h;
    view(r, 1) = g.k;
    view(r, 2) = g.i;
    view(r, 3) = g.l;
  }
  return out;
}

// Column 0 is x and column 1 is y, in the same row order as the index arrays.
py::array_t<double> xy_array(const std::vector<Spot_Row>& rows) {
  py::array_t<double> out({static_cast<py::ssize_t>(rows.size()), py::ssize_t{2}});
  auto view = out.mutable_unchecked<2>();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    view(static_cast<py::ssize_t>(i), 0) = rows[i].spot.x;
    view(static_cast<py::ssize_t>(i), 1) = rows[i].spot.y;
  }
  return out;
}

// A per-spot field of the structure's annotation, None for a typed cell.
template <class T, class Member>
auto annotation_column(Member member) {
  // Returns a property getter that remembers which member to read, so one template serves the |F|,
  // intensity and double diffraction columns. Both branches are wrapped as py::object because the
  // lambda needs a single return type for an array and None.
  return [member](const Pattern& pattern) {
    return pattern.pass.annotation
               ? py::object(vector_column<T>((*pattern.pass.annotation).*member))
               : py::none();
  };
}

// None has two meanings here: in place of the list it says that the pattern has no annotation, and
// inside the list it says that this one spot is not absent.
py::object absence_list(const Pattern& pattern) {
  if (!pattern.pass.annotation) {
    return py::none();
  }
  py::list out;
  for (const Absence absence : pattern.pass.annotation->absence) {
    // A value that is neither centring nor symmetry becomes None, so a further kind of absence
    // would look like a present spot until it gets its own text here.
    out.append(absence == Absence::centring   ? py::object(py::str("centring"))
               : absence == Absence::symmetry ? py::object(py::str("symmetry"))
                                              : py::none());
  }
  return out;
}

// Spots by thickness, NaN for a spot outside the beam set.
py::object dynamical_array(const Pattern& pattern) {
  if (!pattern.pass.dynamical) {
    return py::none();
  }
  // spot_beams has an entry for each spot, holding the spot's place in the beam set or nothing.
  // intensities has an entry for each thickness, indexed by that place.
  const Dynamical_Pass& pass = *pattern.pass.dynamical;
  py::array_t<double> out({static_cast<py::ssize_t>(pass.spot_beams.size()),
                           static_cast<py::ssize_t>(pass.intensities.size())});
  auto view = out.mutable_unchecked<2>();
  for (std::size_t row = 0; row < pass.spot_beams.size(); ++row) {
    for (std::size_t t = 0; t < pass.intensities.size(); ++t) {
      // If spot 4 is beam 2, row 4 of the array takes intensities[t][2] for each thickness t. NaN,
      // unlike 0, keeps a spot that was not computed apart from one that is computed as dark.
      view(static_cast<py::ssize_t>(row), static_cast<py::ssize_t>(t)) =
          pass.spot_beams[row] ? pass.intensities[t][*pass.spot_beams[row]] : std::nan("");
    }
  }
  return out;
}

// The polycrystalline rings as arrays by ring, None without rings=True; hkil with four_index=True.
py::object rings_dict(const Pattern& pattern) {
  if (!pattern.pass.rings) {
    return py::none();
  }
  const std::vector<Powder_Ring>& rings = *pattern.pass.rings;
  // The arrays below all have this length and are filled in one loop, so index i means the same
  // ring in each of them.
  const auto n = static_cast<py::ssize_t>(rings.size());
  py::array_t<std::int64_t> hkl({n, py::ssize_t{3}});
  py::array_t<std::int64_t> multiplicity(n);
  py::array_t<double> d_nm(n);
  py::array_t<double> r_mm(n);
  py::array_t<double> intensity(n);
  auto h = hkl.mutable_unchecked<2>();
  auto m = multiplicity.mutable_unchecked<1>();
  auto d = d_nm.mutable_unchecked<1>();
  auto r = r_mm.mutable_unchecked<1>();
  auto in = intensity.mutable_unchecked<1>();
  for (py::ssize_t i = 0; i < n; ++i) {
    const Powder_Ring& ring = rings[static_cast<std::size_t>(i)];
    h(i, 0) = ring.hkl.h;
    h(i, 1) = ring.hkl.k;
    h(i, 2) = ring.hkl.l;
    m(i) = ring.multiplicity;
    d(i) = ring.d_nm;
    // The radius is worked out from the ring and this pattern's own state, so it is in the same
    // millimetres as the pattern it belongs to.
    r(i) = ring_radius_mm(ring, pattern.pass.state);
    in(i) = ring.intensity;
  }
  py::dict out;
  out["hkl"] = hkl;
  out["d_nm"] = d_nm;
  out["r_mm"] = r_mm;
  out["multiplicity"] = multiplicity;
  out["intensity"] = intensity;
  // The key exists only with the switch on. Callers have to test for it, unlike the hkil property
  // of the spots, which is always there and may be None.
  if (pattern.settings.switches.four_index) {
    py::array_t<std::int64_t> hkil({n, py::ssize_t{4}});
    auto g = hkil.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < n; ++i) {
      const Miller_Bravais_Index four = four_index(rings[static_cast<std::size_t>(i)].hkl);
      g(i, 0) = four.h;
      g(i, 1) = four.k;
      g(i, 2) = four.i;
      g(i, 3) = four.l;
    }
    out["hkil"] = hkil;
  }
  return out;
}

// Writes the JSON from the stored results without computing the pattern again. Each optional part
// is passed as a pointer, null when the pattern does not have it. The text is made anew at every
// call.
std::string pattern_json(const Pattern& pattern) {
  std::ostringstream text;
  const Pattern_Pass& pass = pattern.pass;
  write_pattern_json(text, pass.state, pass.computation, pass.figure, pattern.settings.switches,
                     pass.structure ? &*pass.structure : nullptr,
                     pass.annotation ? &*pass.annotation : nullptr,
                     pass.dynamical ? &*pass.dynamical : nullptr, pass.kikuchi_strength,
                     pass.rings ? &*pass.rings : nullptr);
  return text.str();
}

// Python's own json module does the conversion, so objects become dicts, arrays become lists and
// null becomes None. It needs the lock, so callers leave their unlocked block before they call
// this.
py::object json_value(const std::string& text) {
  return py::module_::import("json").attr("loads")(text);
}

// Writes the stored figure to a file. The path and the resolution are checked first and the file
// is written last, so a refused value raises before the writer starts.
void save_pattern(const Pattern& pattern, const py::object& path_object, const py::object& dpi) {
  const std::string path = path_text(path_object);
  // A copy, so the pattern keeps its own options and can be saved again under another path or
  // resolution.
  Option_Values given = pattern.given;
  given["output"] = path;
  // With None the option is left as it stands in the copied options.
  if (!dpi.is_none()) {
    given["dpi"] = option_text(dpi);
  }
  // Parsing the whole set again puts the new path and resolution through the tool's own checks.
  // Only the resolution is taken from the result; the figure is the one already computed.
  const Output_Settings settings = checked([&] { return parse_output_settings(given); });
  // This has to come before the write, since afterwards an input file at the same path would
  // already be overwritten.
  checked([&] {
    refuse_output_over_input(given, path);
    return 0;
  });
  // The same Cli_Error means something else at this stage: the values were accepted above, so a
  // failure now concerns the file and is raised as OSError instead of ValueError.
  checked<py::value_error>([&] {
    std::ostringstream err;
    try {
      // The release lasts only for the try block. The handler below sets a Python error, which
      // needs the lock, and the lock is back once the block has been left.
      const py::gil_scoped_release unlocked;
      write_pattern_image(pattern.pass.figure, path, settings.dpi, err);
    } catch (const Cli_Error& error) {
      PyErr_SetString(PyExc_OSError, error.what());
      throw py::error_already_set();
    }
    return 0;
  });
}

// Lays a spot search out as parallel arrays and scalars: entry i of each array is the same spot,
// in the order in which the search returned them.
py::dict spot_search_dict(const Spot_Search& search) {
  py::array_t<double> xy({static_cast<py::ssize_t>(search.spots.size()), py::ssize_t{2}});
  auto view = xy.mutable_unchecked<2>();
  for (std::size_t i = 0; i < search.spots.size(); ++i) {
    view(static_cast<py::ssize_t>(i), 0) = search.spots[i].x_px;
    view(static_cast<py::ssize_t>(i), 1) = search.spots[i].y_px;
  }
  py::dict out;
  out["xy_px"] = xy;
  // Builds a float64 array with one value for each spot. The getter is a parameter, so each field
  // below needs only the expression that reads it.
  const auto field = [&](auto get) {
    py::array_t<double> values(static_cast<py::ssize_t>(search.spots.size()));
    auto v = values.template mutable_unchecked<1>();
    for (std::size_t i = 0; i < search.spots.size(); ++i) {
      v(static_cast<py::ssize_t>(i)) = get(search.spots[i]);
    }
    return values;
  };
  out["intensity"] = field([](const Found_Spot& s) { return s.intensity; });
  out["peak"] = field([](const Found_Spot& s) { return s.peak; });
  out["size_px"] = field([](const Found_Spot& s) { return s.size_px; });
  // The helper makes float64 arrays only, so the flag goes through 1.0 and 0.0 and is then
  // converted to a boolean array that can serve as a mask.
  out["saturated"] =
      field([](const Found_Spot& s) { return s.saturated ? 1.0 : 0.0; }).attr("astype")("bool");
  // A tuple (x, y, radius) in pixels, or None when the search found no direct beam. Callers must
  // test it before unpacking.
  out["direct_beam"] =
      search.direct_beam
          ? py::object(py::make_tuple(search.direct_beam->x_px, search.direct_beam->y_px,
                                      search.direct_beam->radius_px))
          : py::none();
  out["noise_sigma"] = search.noise_sigma;
  out["spot_sigma_px"] = search.spot_sigma_px;
  // None tells that the search set no level, which a number such as 0 could not tell apart from a
  // real level.
  out["saturation_level"] =
      search.saturation_level ? py::object(py::float_(*search.saturation_level)) : py::none();
  out["centre_votes"] = search.centre_votes;
  out["centre_uncertainty_px"] = search.centre_uncertainty_px;
  out["centre_ambiguous"] = search.centre_ambiguous;
  return out;
}

// There are two separate cases of None: the whole result for an image without calibration, and
// origin_px alone for a calibration that gives a scale but no origin.
py::object calibration_dict(const Pattern_Image& image) {
  if (!image.calibration()) {
    return py::none();
  }
  const Pixel_Calibration& calibration = *image.calibration();
  py::dict out;
  out["scale"] = py::make_tuple(calibration.scale_x, calibration.scale_y);
  out["units"] = calibration.units;
  out["origin_px"] =
      calibration.origin
          ? py::object(py::make_tuple(calibration.origin->x_px, calibration.origin->y_px))
          : py::none();
  return out;
}

}  // namespace

}  // namespace orlenta::python

using namespace orlenta;
using namespace orlenta::python;

// Registers the module's classes and functions. Most calls take the same path: keywords become
// option texts under the lock, the tool's code runs with the lock released, and the result comes
// back as a Pattern or as JSON text turned into Python values. The two classes come first because
// pybind11 writes Python type names into a function's signature only for types registered by then.
PYBIND11_MODULE(orlenta, m) {
  m.doc() =
      "Electron diffraction spot patterns of single crystals: computed, identified and read from "
      "recordings, on the code of orlenta-pattern and orlenta-index. A value the tools refuse "
      "raises ValueError with the tool's message; a file that cannot be read raises OSError.";

  py::class_<Crystal>(m, "Crystal",
                      "A crystal as the tools take it: a typed cell, or a structure from a CIF.")
      .def(py::init([](const py::kwargs& keywords) {
             // The parser is the one for the whole pattern tool and starts from no options, so it
             // also takes keywords that do not describe a crystal. The loop below narrows them
             // down.
             const Option_Values given =
                 checked([&] { return parse_keywords(pattern_program(), {}, keywords); });
             // Only the eight cell options pass. A pattern option such as zone would otherwise be
             // stored in the crystal and carried silently into each pattern computed from it.
             for (const auto& [option, text] : given) {
               if (option != "system" && option != "lattice" && option != "a" && option != "b" &&
                   option != "c" && option != "alpha" && option != "beta" && option != "gamma") {
                 throw py::type_error("unexpected keyword '" + option + "' for a crystal");
               }
             }
             // Values that fit one by one may still not fit together, so the crystal is built here
             // and not at first use. A refusal gives a ValueError from the constructor.
             return checked([&] { return make_crystal(given); });
           }),
           "Crystal(system=..., lattice=..., a=..., b=..., c=..., alpha=..., beta=..., "
           "gamma=...)\n\n"
           "system: a name or 1..7; lattice: a name, a code or a letter; a, b, c in nm; the angles "
           "in degrees. Checked as orlenta-pattern checks --system, --lattice and the cell.")
      .def_static(
          "from_cif",
          [](const py::object& path, const std::optional<std::string>& block,
             const py::kwargs& cell) {
            // The path and the block go in first and the keywords are parsed on top of them, so
            // the crystal's options hold both and a later call can rebuild the structure from
            // them.
            Option_Values given;
            given["cif"] = path_text(path);
            if (block) {
              given["block"] = *block;
            }
            // Keyword errors and file errors are told apart by where they arise: a failure in this
            // parse is a ValueError, one in make_crystal below is an OSError.
            given = checked([&] { return parse_keywords(pattern_program(), given, cell); });
            try {
              return make_crystal(given);
            } catch (const Cli_Error& error) {
              // make_crystal's release of the lock ended when it threw, so a Python error can be
              // set here.
              PyErr_SetString(PyExc_OSError, error.what());
              throw py::error_already_set();
            }
          },
          py::arg("path"), py::arg("block") = py::none(),
          "The structure of a CIF (its first block with a structure, or `block`); a lattice "
          "constant the system leaves free may still be given. OSError for a file that gives none.")
      .def_property_readonly(
          "system", [](const Crystal& c) { return c.state.Crystal_System; },
          "The crystal system's name.")
      .def_property_readonly(
          "lattice", [](const Crystal& c) { return c.state.Bravais_Lattice; },
          "The Bravais lattice's name.")
      .def_property_readonly(
          "cell",
          [](const Crystal& c) {
            // The six numbers are read from the checked state and not from the option texts that
            // the caller typed.
            return py::make_tuple(c.state.a.value(), c.state.b.value(), c.state.c.value(),
                                  c.state.alpha.value(), c.state.beta.value(),
                                  c.state.gamma.value());
          },
          "(a, b, c, alpha, beta, gamma): nm and degrees.")
      .def_property_readonly(
          "structure_name",
          [](const Crystal& c) {
            return c.structure ? py::object(py::str(c.structure->name)) : py::none();
          },
          "The structure's name, None for a typed cell.")
      .def("__repr__", [](const Crystal& c) {
        // Shows the options the crystal was made from, not the checked state. Values are stored as
        // texts and so appear in quotes, as in Crystal(cif='gold.cif').
        std::string text = "Crystal(";
        bool first = true;
        for (const auto& [option, value] : c.given) {
          text += (first ? "" : ", ") + option + "=" + py::repr(py::str(value)).cast<std::string>();
          first = false;
        }
        return text + ")";
      });

  // The array properties build a new array at each access, so a loop should fetch an array once
  // and keep it. Changing a returned array leaves the pattern as it was.
  py::class_<Pattern>(m, "Pattern",
                      "A computed pattern: per-spot arrays in the order of orlenta-pattern's "
                      "spots, and the scalars of its JSON.")
      .def_property_readonly(
          "hkl", [](const Pattern& p) { return hkl_array(p.rows); }, "N x 3 Miller indices.")
      .def_property_readonly(
          "hkil",
          [](const Pattern& p) {
            // The switch belongs to the call that computed the pattern, so hkil cannot be turned
            // on afterwards.
            return p.settings.switches.four_index ? py::object(hkil_array(p.rows)) : py::none();
          },
          "N x 4 Miller-Bravais indices with four_index=True, else None.")
      .def_property_readonly(
          "xy_mm", [](const Pattern& p) { return xy_array(p.rows); }, "N x 2 screen positions, mm.")
      .def_property_readonly(
          "weight",
          [](const Pattern& p) {
            return column<double>(p.rows, [](const Spot_Row& r) { return r.spot.weight; });
          },
          "Weights, 1 on the zero plane.")
      .def_property_readonly(
          "allowed",
          [](const Pattern& p) {
            // A boolean array of the same length as the others, so p.hkl[p.allowed] picks the
            // indices of the allowed spots.
            return column<bool>(p.rows, [](const Spot_Row& r) { return r.allowed; });
          },
          "Allowed by the lattice centring.")
      .def_property_readonly(
          "d_nm",
          [](const Pattern& p) {
            return column<double>(p.rows, [](const Spot_Row& r) { return r.d_nm; });
          },
          "Plane spacings, nm (inf for 0 0 0).")
      .def_property_readonly("f_abs", annotation_column<double>(&Pattern_Annotation::f_abs),
                             "|F| of a structure, nm; None for a typed cell.")
      .def_property_readonly("intensity", annotation_column<double>(&Pattern_Annotation::intensity),
                             "Kinematic intensities of a structure (relative); None for a typed "
                             "cell.")
      .def_property_readonly("absence", &absence_list,
                             "Per spot None, 'centring' or 'symmetry'; None for a typed cell.")
      .def_property_readonly("double_diffraction",
                             annotation_column<bool>(&Pattern_Annotation::double_diffraction),
                             "Absent spots that double diffraction can light; None for a typed "
                             "cell.")
      .def_property_readonly("dynamical_intensity", &dynamical_array,
                             "N x thicknesses dynamical intensities (NaN outside the beams); None "
                             "without the dynamical options.")
      .def_property_readonly(
          "wavelength_nm", [](const Pattern& p) { return p.pass.computation.geometry.wavelength; },
          "Electron wavelength, nm.")
      .def_property_readonly(
          "cell_volume_nm3",
          [](const Pattern& p) { return p.pass.computation.geometry.cell_volume; },
          "Cell volume, nm^3.")
      .def_property_readonly(
          "rec_const_ave", [](const Pattern& p) { return p.pass.computation.result.rec_const_ave; },
          "Mean scaled reciprocal length.")
      .def_property_readonly(
          "deviation_fraction", [](const Pattern& p) { return p.pass.state.spotD.value(); },
          "Allowable deviation from the zero plane, a fraction.")
      .def_property_readonly(
          "order", [](const Pattern& p) { return p.pass.computation.result.hkl_order; },
          "Highest diffraction order.")
      .def_property_readonly(
          "range_mm",
          [](const Pattern& p) {
            // The figure's range is optional, and None stands for a figure that has none.
            return p.pass.figure.range ? py::object(py::make_tuple(p.pass.figure.range->lo,
                                                                   p.pass.figure.range->hi))
                                       : py::none();
          },
          "The plot range (lo, hi), mm.")
      .def_property_readonly(
          "label_offset_mm",
          [](const Pattern& p) { return label_offset(p.pass.computation.result, p.pass.state); },
          "Offset of the labels, mm.")
      .def_property_readonly("rings", &rings_dict,
                             "With rings=True the polycrystalline rings within the plot, by "
                             "radius: a dict of arrays hkl (M x 3), d_nm, r_mm, multiplicity and "
                             "intensity (relative to the strongest), and hkil (M x 4) with "
                             "four_index=True; else None.")
      .def_property_readonly("system", [](const Pattern& p) { return p.pass.state.Crystal_System; })
      .def_property_readonly("lattice",
                             [](const Pattern& p) { return p.pass.state.Bravais_Lattice; })
      .def_property_readonly("json", &pattern_json,
                             "The JSON text orlenta-pattern writes for the same options.")
      .def(
          "to_dict", [](const Pattern& p) { return json_value(pattern_json(p)); },
          "The JSON of orlenta-pattern as Python values.")
      .def("save", &save_pattern, py::arg("path"), py::arg("dpi") = py::none(),
           "Saves the figure as orlenta-pattern --output does; the suffix picks the format.")
      .def("__len__", [](const Pattern& p) { return p.rows.size(); });

  // Returns a Pattern that owns its results and does not refer back to the crystal, so the crystal
  // may be dropped afterwards.
  m.def(
      "pattern",
      [](const Crystal& crystal, const py::kwargs& keywords) { return compute(crystal, keywords); },
      py::arg("crystal"),
      "pattern(crystal, zone=(u, v, w), voltage_kv=100, camera_m=1, deviation=10, order=5, ...)\n\n"
      "The pattern as orlenta-pattern computes it. Any other option of orlenta-pattern is a "
      "keyword with '_' for '-': zone_uvtw, four_index, the dynamical options (thickness, gmax, "
      "...), image with scale, rotation, display for the figure; labels, grid, extinct. "
      "deviation is a percentage, as --deviation. tilt=(tx, ty) turns the crystal off the zone "
      "about the pattern's x, then y axis (degrees, within 45); kikuchi=True adds the Kikuchi "
      "line pairs to the figure and the JSON.");
  // Runs the same computation as pattern and returns the same type, so either result can be read
  // as arrays or saved. A change to compute affects both.
  m.def(
      "figure",
      [](const Crystal& crystal, const py::kwargs& keywords) { return compute(crystal, keywords); },
      py::arg("crystal"),
      "The pattern of pattern(...), whose save(path, dpi=400) writes the picture of --output.");

  m.def(
      "identify_zone",
      [](const Crystal& crystal, const py::kwargs& keywords) {
        // The crystal's options are the starting point, so the caller gives only the measurement.
        // They are parsed for the index tool here, not for the pattern tool as in the calls above.
        const Option_Values given = checked([&] {
          return parse_keywords(index_program(), crystal.given, keywords, unit_keywords);
        });
        // The search and the writing of its result need no Python objects, so both run unlocked
        // and only the finished text crosses back.
        const std::string text = checked([&] {
          const py::gil_scoped_release unlocked;
          const Zone_Search search = run_zone_search(given);
          std::ostringstream out;
          write_candidates_json(out, search.candidates);
          return out.str();
        });
        const py::object found = json_value(text);
        // The writer puts the list under a candidates key. Only the list is returned, so the
        // caller can index and loop over it directly.
        return py::object(found["candidates"]);
      },
      py::arg("crystal"),
      "identify_zone(crystal, r_mm=[r1, r2], angles_deg=[a12] | spots_mm=[[x, y], ...], "
      "voltage_kv=..., camera_m=..., top=10, ...)\n\n"
      "The zones orlenta-index finds for the measured spots, best first, as its JSON's "
      "candidates.");

  m.def(
      "read_image",
      [](const py::object& path) {
        // source_image needs somewhere to put the image option. Nothing reads it here, since no
        // options are parsed in this call.
        Option_Values given;
        const std::shared_ptr<const Pattern_Image> image = source_image(path, given);
        // The pixels are not copied: the array shares the image's memory and keeps it alive after
        // this function returns. The calibration is copied into plain Python values.
        return py::make_tuple(array_of_image(image), calibration_dict(*image));
      },
      py::arg("path"),
      "(pixels, calibration): a recorded pattern (TIFF, DM3, DM4, PNG, JPEG) as a read-only "
      "float32 array, row 0 at the top, and the file's calibration dict (scale, units, "
      "origin_px) or None.");

  m.def(
      "find_spots",
      [](const py::object& source) {
        Option_Values given;
        const std::shared_ptr<const Pattern_Image> image = source_image(source, given);
        // The lambda limits the release to the search itself, because the dict below is built from
        // Python objects and needs the lock. The image is const and held by a shared pointer, so
        // it stays alive meanwhile.
        const Spot_Search search = [&] {
          const py::gil_scoped_release unlocked;
          return find_spots(*image);
        }();
        return spot_search_dict(search);
      },
      py::arg("image"),
      "The spots of a recorded pattern (a 2-D array or a path), brightest first, as the "
      "indexing finds them: xy_px, intensity, peak, size_px, saturated, the direct beam and "
      "the noise.");

  m.def(
      "auto_index",
      [](const py::object& source, const py::object& crystal, const py::object& crystals,
         const py::kwargs& keywords) {
        // The crystal and crystals arguments are sorted out before the image is opened, so an
        // error in them is raised without reading a file.
        const Phase_Arguments phases = phase_arguments(crystal, crystals);
        // A copy, because source_image and the keyword parse both change it while phases is still
        // needed for its CIF paths.
        Option_Values given = phases.given;
        const std::shared_ptr<const Pattern_Image> image = source_image(source, given);
        // The keywords are parsed on top of the phase options and the image option, so the result
        // holds all three. The order matters: the image option has to be there before this parse
        // and before parse_image_options.
        given = checked(
            [&] { return parse_keywords(index_program(), given, keywords, unit_keywords); });
        const std::string text = checked([&] {
          const py::gil_scoped_release unlocked;
          const std::optional<Image_Options> options = parse_image_options(given);
          // The opened image is handed over with the options. For an array this is the only source
          // of pixels, since its image option is just the words "the array" and names no file.
          const Recorded_Index pass = run_recorded_index(*options, given, phases.cif_paths, image);
          std::ostringstream out;
          // The pass fills in the part that matches the kind of run, and the first one present
          // picks the JSON writer: rings, then several phases, then a single crystal.
          if (pass.rings) {
            write_ring_calibration_json(out, *pass.rings);
          } else if (pass.phases) {
            write_phase_index_json(out, *pass.phases, pass.top);
          } else if (pass.result) {
            write_auto_index_json(out, *pass.result, pass.top);
          } else {
            // Reached when the options asked for a description and not an indexing. The throw is
            // inside checked, so it arrives in Python as a ValueError.
            throw Cli_Error("describe is not an indexing: use read_image");
          }
          return out.str();
        });
        return json_value(text);
      },
      py::arg("image"), py::arg("crystal") = py::none(), py::kw_only(),
      py::arg("crystals") = py::none(),
      "auto_index(image, crystal | crystals=[c1, c2, ...], scale=..., pixel_size_mm=..., "
      "centre=(x, y), flip=False, top=5, scale_tolerance=..., centre_tolerance=..., "
      "distortion=(ellipticity, angle_deg), voltage_kv=..., camera_m=..., rings=False)\n\n"
      "Indexes a recorded pattern (a 2-D array of any integer or float type, or a path) as "
      "orlenta-index --image does and returns its JSON as Python values; 'accepted' false "
      "with a 'verdict' when it is not sure. Several crystals, each from a CIF, are the phases "
      "of orlenta-index's repeated --cif: each candidate names its 'phase' and whether it is "
      "'confident', and the top level says 'confident' with the 'phase', or the 'verdict' "
      "(\"no confident match: ...\") when none is.");

  m.def(
      "tilt_targets",
      [](const Crystal& crystal, const py::kwargs& keywords) {
        // The crystal's options again come first, with the holder's angles and limits added from
        // the keywords and checked by the tilt tool's own parser.
        const Option_Values given = checked(
            [&] { return parse_keywords(tilt_program(), crystal.given, keywords, unit_keywords); });
        const std::string text = checked([&] {
          const py::gil_scoped_release unlocked;
          // Text sent to this stream is kept apart from the JSON, so it cannot disturb the parse
          // below.
          std::ostringstream err;
          return tilt_targets_json(given, err);
        });
        return json_value(text);
      },
      py::arg("crystal"),
      "tilt_targets(crystal, zone=(u, v, w), spot=(h, k, l), spot_angle=..., tilt_alpha=0, "
      "tilt_beta=0, alpha_axis=..., alpha_sign=1, beta_sign=1, alpha_limit=40, beta_limit=30, "
      "max_index=3, target=..., stereogram=None)\n\n"
      "The holder angles to each zone within reach, as orlenta-tilt writes them; "
      "stereogram=path (.svg, .png or .pdf) also saves the stereogram of --stereogram.");

  // These two add their own functions to the same module object. They run last, when Crystal and
  // Pattern are already registered and can be named in their signatures.
  define_pattern_batch(m);
  define_ring_calibration(m);
}
