/*
 * Reads the options of a recorded pattern, opens its image and lays the given calibration over it.
 * parse_image_options yields the checked options, open_image_option turns their path into a shared
 * image, and one of the two recording functions combines both with the pass's state. Those two end
 * in laid_as_given, which settles where the scale comes from; they differ in who supplies the
 * centre and in whether a missing scale is an error.
 */
#include "tools/image_options.h"

#include <QString>
#include <cmath>
#include <utility>

#include "base/text_to_number.h"
#include "figure/qt_pattern_image.h"

namespace orlenta {

namespace {

// The option must have been given, since the lookup is dereferenced without a test; the callers
// check for it first. Zero is refused along with negative numbers.
double positive_number(const Option_Values& given, std::string_view option, std::string_view rule) {
  const std::string& text = *find_option(given, option);
  const Floating_Conversion value = convert_floating(text);
  if (value.status != Conversion_Status::Converted || !std::isfinite(value.value) ||
      !(value.value > 0)) {
    throw Cli_Error(option_error(option, text, rule));
  }
  return value.value;
}

Pixel_Point centre_of(const std::string& text) {
  const std::vector<std::string> pieces = split_list(text, ',');
  std::vector<double> values;
  for (const std::string& piece : pieces) {
    const Floating_Conversion value = convert_floating(piece);
    if (value.status != Conversion_Status::Converted || !std::isfinite(value.value)) {
      // Stopping early leaves fewer values than pieces, so the one check below covers a bad number
      // as well as a wrong count: "12,x" has two pieces but one value and is refused.
      break;
    }
    values.push_back(value.value);
  }
  if (pieces.size() != 2 || values.size() != 2) {
    throw Cli_Error(option_error("centre", text, "expected two numbers X,Y in pixels"));
  }
  return {values[0], values[1]};
}

}  // namespace

std::optional<Image_Options> parse_image_options(const Option_Values& given) {
  const std::string* path = find_option(given, "image");
  if (!path) {
    // A calibration option without a recording would have no effect, so it is refused instead of
    // being ignored.
    for (const Option_Row& row : image_option_rows) {
      if (const std::string* text = find_option(given, row.name)) {
        throw Cli_Error(option_error(row.name, *text, "needs a recorded pattern (--image)"));
      }
    }
    return std::nullopt;
  }
  if (path->empty()) {
    throw Cli_Error(option_error("image", *path, "expected a file name"));
  }
  Image_Options options;
  options.path = *path;
  if (find_option(given, "scale")) {
    options.scale_nm_inv_per_px =
        positive_number(given, "scale", "expected a positive number of nm^-1 per pixel");
  }
  if (find_option(given, "pixel-size")) {
    // Both options set the scale, so they exclude each other. As --scale is read first, the error
    // names --pixel-size.
    if (options.scale_nm_inv_per_px) {
      throw Cli_Error(option_error("pixel-size", *find_option(given, "pixel-size"),
                                   "give either --scale or --pixel-size"));
    }
    options.pixel_size_mm =
        positive_number(given, "pixel-size", "expected a positive pixel size in mm");
  }
  if (const std::string* text = find_option(given, "centre")) {
    options.centre = centre_of(*text);
  }
  options.flip = parse_switch(given, "flip", false);
  return options;
}

std::shared_ptr<const Pattern_Image> open_image_option(const Image_Options& options) {
  // QString::fromStdString reads the path as UTF-8.
  Result<Pattern_Image> image = open_pattern_image(QString::fromStdString(options.path));
  if (!image) {
    throw Cli_Error(image.error());
  }
  // Shared and const, so that recordings can refer to one image without any of them changing it.
  return std::make_shared<const Pattern_Image>(std::move(image).value());
}

namespace {

// The options' scale and flip on a recording; with `need_scale`, a throw when none is known.
Recorded_Pattern laid_as_given(const Image_Options& options, Recorded_Pattern recorded,
                               const Parameter_State& state, bool need_scale) {
  // The first source that applies wins: the typed scale, then the pixel size with the pass's
  // camera constant, then whatever the recording already holds. scale_typed is set for the first
  // two only.
  if (options.scale_nm_inv_per_px) {
    recorded.calibration.scale_nm_inv_per_px = *options.scale_nm_inv_per_px;
    recorded.scale_typed = true;
  } else if (options.pixel_size_mm) {
    recorded.calibration.scale_nm_inv_per_px =
        scale_from_camera(pass_camera_constant_nm_mm(state), *options.pixel_size_mm);
    recorded.scale_typed = true;
  } else if (need_scale && !recorded.scale_from_file) {
    throw Cli_Error(option_error("image", options.path,
                                 "the file states no reciprocal pixel size: give --scale or "
                                 "--pixel-size"));
  }
  // Without a given centre, the one already in the recording stands.
  if (options.centre) {
    recorded.calibration.centre_x_px = options.centre->x_px;
    recorded.calibration.centre_y_px = options.centre->y_px;
  }
  // Set in every case, so the default of false also replaces any flip the recording came with.
  recorded.calibration.flip = options.flip;
  return recorded;
}

}  // namespace

Recorded_Pattern recorded_from_options(const Image_Options& options,
                                       std::shared_ptr<const Pattern_Image> image,
                                       const Parameter_State& state) {
  // No centre is passed here, so one given in the options is applied by laid_as_given after the
  // recording is opened.
  return laid_as_given(options, open_recorded_pattern(std::move(image), 0.0), state, true);
}

Recorded_Pattern indexed_recording_from_options(const Image_Options& options,
                                                std::shared_ptr<const Pattern_Image> image,
                                                const Parameter_State& state,
                                                const Pixel_Point& centre) {
  // A centre in the options replaces `centre` here, so a caller that has both should pass the same
  // point.
  return laid_as_given(options, recorded_pattern_at(std::move(image), 0.0, centre), state, false);
}

}  // namespace orlenta
