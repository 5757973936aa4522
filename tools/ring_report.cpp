/*
 * Calibrates a recorded ring pattern against one crystal and writes the outcome as JSON.
 * run_ring_calibration refuses options that do not fit, builds the crystal and its phase from the
 * others, opens the image if none was passed and hands everything to calibrate_rings. A failed
 * calibration leaves as a Cli_Error, whereas one without a confident match is a normal result: the
 * writer then gives the reason for doubt and keeps the radii in pixels.
 */
#include "tools/ring_report.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "powder/powder_rings.h"
#include "powder/ring_phase.h"
#include "session/name_setting.h"
#include "session/parameter_state.h"
#include "session/state_crystal.h"
#include "tools/index_options.h"
#include "tools/pattern_state.h"
#include "tools/report_text.h"

namespace orlenta {

namespace {

// A non-finite value becomes null instead of being dropped, so the lists of the profile stay
// aligned by position.
std::string json_list(const std::vector<double>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += (i ? ", " : "") + json_number(values[i]);
  }
  return text + "]";
}

// The crystal of the options on the state's cell: the structure's, else the typed lattice's.
Ring_Phase phase_of(const Option_Values& given, const std::optional<Crystal_Structure>& structure,
                    const Parameter_State& state) {
  std::string name = state.Crystal_System + " " + state.Bravais_Lattice;
  Ring_Crystal crystal;
  // A structure exists only when --cif was given, so the lookup of that option below cannot come
  // back null. An unnamed structure takes the bare file name: data/si.cif gives si.cif.
  if (structure) {
    crystal = structure_ring_crystal(*structure, cell_of(state));
    name = structure->name.empty()
               ? std::filesystem::path(*find_option(given, "cif")).filename().string()
               : structure->name;
  } else {
    crystal.crystal = state_crystal(state);
  }
  Result<Ring_Phase> phase = ring_phase(std::move(name), crystal);
  if (!phase) {
    throw Cli_Error(phase.error());
  }
  return std::move(phase).value();
}

}  // namespace

void check_ring_option(const Option_Values& given) {
  if (find_option(given, "rings")) {
    throw Cli_Error("--rings needs a recorded pattern (--image)");
  }
}

Ring_Calibration run_ring_calibration(const Image_Options& options, const Option_Values& given,
                                      std::shared_ptr<const Pattern_Image> image) {
  // Refused rather than ignored, and before the image is opened.
  for (const std::string_view other : {"describe", "flip", "centre-tolerance"}) {
    if (const std::string* value = find_option(given, other)) {
      throw Cli_Error(option_error(other, *value, "does not go with --rings"));
    }
  }
  const Image_Index_Settings sureness = parse_image_index_settings(given, true, false);
  const std::optional<Crystal_Structure> structure = structure_from_options(given);
  Parameter_State state = state_from_options(given, structure ? &*structure : nullptr);
  // The names are set before phase_of, which builds the phase name of a typed lattice from the
  // state's Crystal_System and Bravais_Lattice.
  set_names(state);
  const std::vector<Ring_Phase> phases = {phase_of(given, structure, state)};
  if (!image) {
    image = open_image_option(options);
  }

  Ring_Calibration_Options calibration_options;
  if (options.centre) {
    calibration_options.fit.centre_x_px = options.centre->x_px;
    calibration_options.fit.centre_y_px = options.centre->y_px;
  }
  calibration_options.fit.profile.saturation = full_scale_of(image->pixel_type());
  calibration_options.match.scale_start = options.scale_nm_inv_per_px;
  // Without a stated uncertainty the matcher keeps its own default spread.
  if (sureness.scale_uncertainty) {
    calibration_options.match.scale_spread = *sureness.scale_uncertainty;
  }
  calibration_options.pixel_size_mm = options.pixel_size_mm;
  // The state holds a voltage even when none was typed, so the option itself is tested: a default
  // must not pass for the voltage of the recording.
  if (find_option(given, "voltage")) {
    calibration_options.accvolt_kv = state.accvolt.value();
  }
  const Result<Ring_Calibration> calibration = calibrate_rings(*image, phases, calibration_options);
  if (!calibration) {
    throw Cli_Error("no ring calibration of " + options.path + ": " + calibration.error());
  }
  return *calibration;
}

void write_ring_calibration_json(std::ostream& out, const Ring_Calibration& calibration) {
  const Ring_Match& match = calibration.match;
  const Ring_Ellipse& ellipse = calibration.fit.ellipse;
  const Radial_Profile& profile = calibration.fit.profile;
  out << "{\n";
  if (match.confident) {
    out << "  \"match\": \"confident\",\n";
    out << "  \"calibration\": {\"centre_px\": [" << json_number(ellipse.centre_x_px) << ", "
        << json_number(ellipse.centre_y_px)
        << "], \"scale_nm_inv_per_px\": " << json_number(match.scale_nm_inv_per_px)
        << ", \"ellipticity\": " << json_number(ellipse.ellipticity())
        << ", \"ellipse_angle_deg\": " << json_number(ellipse.major_axis_degrees());
    if (calibration.camera_length_m) {
      out << ", \"camera_length_m\": " << json_number(*calibration.camera_length_m);
    }
    out << "},\n";
  } else {
    out << "  \"match\": \"no confident match\",\n";
    out << "  \"doubt\": " << json_string(match.doubt) << ",\n";
  }
  // Starting from 0 covers an empty ring list and heights that are not positive: the ratio is then
  // written as 0 instead of dividing by 0. Heights of 50 and 200 give intensities 0.25 and 1.
  double tallest = 0.0;
  for (const Indexed_Ring& ring : match.rings) {
    tallest = std::max(tallest, ring.peak.height);
  }
  out << "  \"rings\": [";
  for (std::size_t i = 0; i < match.rings.size(); ++i) {
    const Indexed_Ring& ring = match.rings[i];
    out << (i ? ",\n" : "\n") << "    {\"radius_px\": " << json_number(ring.peak.radius_px)
        << ", \"intensity\": " << json_number(tallest > 0 ? ring.peak.height / tallest : 0.0);
    if (match.confident) {
      out << ", \"q_nm_inv\": " << json_number(ring.q_nm_inv);
      // A peak without a ring of the crystal still gets its q, but no spacing, indices or phase.
      if (ring.ring) {
        const Miller_Index& g = ring.ring->hkl;
        out << ", \"d_nm\": " << json_number(ring.ring->d_nm) << ", \"hkl\": [" << g.h << ", "
            << g.k << ", " << g.l << "], \"phase\": " << json_string(match.phase);
      }
    }
    out << "}";
  }
  out << (match.rings.empty() ? "],\n" : "\n  ],\n");
  std::vector<double> axis;
  for (std::size_t b = 0; b < profile.intensity.size(); ++b) {
    // A factor of 1 leaves the axis in pixels when there is no confident scale. With a confident
    // 0.01 nm^-1 per pixel, a bin at 250 px lies at 2.5 nm^-1.
    axis.push_back(profile.radius_px(b) * (match.confident ? match.scale_nm_inv_per_px : 1.0));
  }
  out << "  \"profile\": {" << (match.confident ? "\"q_nm_inv\": " : "\"radius_px\": ")
      << json_list(axis) << ",\n    \"intensity\": " << json_list(profile.intensity)
      << ",\n    \"background\": " << json_list(profile.background) << "}\n";
  out << "}\n";
}

}  // namespace orlenta
