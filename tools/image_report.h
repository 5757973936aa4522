// JSON of a recorded pattern read, of its automatic indexing and of a phase identification.
#pragma once

#include <ostream>

#include "image/pattern_image.h"
#include "pattern_indexing/auto_indexing.h"
#include "pattern_indexing/phase_identification.h"

namespace orlenta {

// What was read, as one JSON object: width, height, type ("uint16", "float32", "rgb8"), min,
// max and mean of the values; when the file has a calibration "scale" [x, y] per pixel, its
// "units" and, when stated, "origin_px" [x, y], the pixel of the calibrated zero; the reader's
// "notes" when it has any.
void write_image_description_json(std::ostream& out, const Pattern_Image& image);

// An automatic indexing as one JSON object: the found spots ("spots_found", brightest first,
// each with "px" [x, y] and "intensity"), the direct beam chosen before the fit, the zones as
// "candidates" best first (at most `top`), each with its zone [u, v, w], the basis reflections
// and their positions, its matched and missed spots, the strong spots it explains, its figure
// of merit, its scale error when a scale was given, and its fit; "scale_fitted",
// "centre_ambiguous", and "accepted": with true the best zone's fit as "fit", with false no
// "fit" but the reason as "verdict". A fit holds "centre_px" [x, y], "rotation_deg",
// "scale_nm_inv_per_px", "flip", "matched", "residual_px", and the camera constant when a
// pixel size was given.
void write_auto_index_json(std::ostream& out, const Auto_Index_Result& result, int top);

// An identification among several phases as one JSON object: as write_auto_index_json, with
// "phases" (the names as given), each candidate (of all phases, best first) with its "phase",
// "confident" and "accepted" (it meets the acceptance rule), and at the top level "confident":
// with true the first candidate's "phase" and "fit", with false the reason as "verdict".
void write_phase_index_json(std::ostream& out, const Phase_Identification& result, int top);

}  // namespace orlenta
