// Where the Tilt view takes the crystal's orientation from: a clicked spot or the Auto fit.
#pragma once

#include <optional>
#include <string>

#include <vector>

#include "crystal/miller_index.h"
#include "figure/pattern_readout.h"
#include "image/detector_calibration.h"
#include "indexing/zone_identification.h"
#include "physics/pattern_request.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "tilt/stereogram.h"

namespace orlenta {

// The pattern seen now: its zone, one reflection and that reflection's direction on the
// pattern (degrees counterclockwise from +x), and a sentence saying where they come from.
struct Tilt_Orientation {
  Zone_Axis zone;
  Miller_Index spot;
  double spot_angle_deg = 0.0;
  std::string source;
};

// The orientation the window knows for `zone`: the first selected spot of the readout at its
// drawn angle; else, when the Auto fit laid the simulation on a recording with `fit`, the
// first spot of the zone at its drawn angle turned as the fit turns it onto the recording
// (the other way for a flipped recording, read in the pattern frame); else nothing.
std::optional<Tilt_Orientation> tilt_orientation(const Pattern_Readout& readout,
                                                 const Zone_Axis& zone,
                                                 const std::optional<Detector_Calibration>& fit);

// What the Tilt view is opened on.
struct Tilt_Setup {
  Indexing_Crystal crystal;
  std::optional<Tilt_Orientation> orientation;  // nothing: the view says how to give one
  std::vector<Band_Reflection> bands;
  bool four_index = false;    // zones and reflections in four indices (hexagonal axes)
  Crystal_Tilt crystal_tilt;  // the pass's tilt of the crystal off its zone, degrees
};

// The Kikuchi bands drawn: this many of the low-index reflections.
inline constexpr int shown_band_count = 9;
// Their indices up to this.
inline constexpr int band_max_index = 2;

// The Kikuchi bands shown for `crystal` at `accvolt` (kV): the widest low-index reflections,
// or with a `structure` the strongest by |F|^2, strongest first.
std::vector<Band_Reflection> shown_bands(const Indexing_Crystal& crystal, double accvolt,
                                         const Crystal_Structure* structure);

// The setup of the pass `state` with the pattern of its beam direction drawn (readout) and,
// after Auto, the fit on the recording: the crystal as Index takes it, the orientation
// (tilt_orientation), the bands (shown_bands) and the notation the window's switches ask for.
Tilt_Setup window_tilt_setup(const Parameter_State& state, const Crystal_Structure* structure,
                             const Pattern_Readout& readout,
                             const std::optional<Detector_Calibration>& fit);

// What the Tilt view says when no orientation is known.
inline constexpr const char* no_orientation_text =
    "No orientation known: click a spot of the pattern (its direction fixes the crystal's "
    "turn), or run Auto on a recorded pattern, then press Tilt again.";

}  // namespace orlenta
