// Command-line options of a recorded pattern: file, scale (nm^-1/px), centre, flip.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "figure/recorded_pattern.h"
#include "image/detector_calibration.h"
#include "session/parameter_state.h"
#include "tools/cli_options.h"

namespace orlenta {

// A recorded pattern and its calibration, as both tools take them.
inline constexpr std::array<Option_Row, 5> image_option_rows{{
    {"image", "FILE", "recorded pattern: TIFF (8, 16 bit, float, RGB), DM3, DM4, PNG or JPEG"},
    {"scale", "NM_INV_PER_PX",
     "pixel size of the recorded pattern, nm^-1 per pixel (default: the file's calibration)"},
    {"pixel-size", "MM",
     "detector pixel size, mm; with the camera constant it gives the scale; instead of --scale"},
    {"centre", "X,Y", "direct beam on the recorded pattern, pixels (default: found)"},
    {"flip", "on|off", "the detector mirrors the pattern horizontally (default off)"},
}};

// The recorded-pattern options as given, checked.
struct Image_Options {
  std::string path;
  std::optional<double> scale_nm_inv_per_px;
  std::optional<double> pixel_size_mm;
  std::optional<Pixel_Point> centre;
  bool flip = false;
};

// Nothing without --image; the calibration options need it. Throws Cli_Error with the option,
// its value and the rule broken.
std::optional<Image_Options> parse_image_options(const Option_Values& given);

// Opens the file; throws Cli_Error naming the file and the reason.
std::shared_ptr<const Pattern_Image> open_image_option(const Image_Options& options);

// The image laid as the options say: --scale, else --pixel-size with the pass's camera
// constant, else the file's calibration; the centre given or found; the flip. Throws Cli_Error
// when no scale is known.
Recorded_Pattern recorded_from_options(const Image_Options& options,
                                       std::shared_ptr<const Pattern_Image> image,
                                       const Parameter_State& state);

// The same for the indexing: the direct beam at `centre` (no search of its own), and no throw
// without a scale: the indexing then fits one.
Recorded_Pattern indexed_recording_from_options(const Image_Options& options,
                                                std::shared_ptr<const Pattern_Image> image,
                                                const Parameter_State& state,
                                                const Pixel_Point& centre);

}  // namespace orlenta
