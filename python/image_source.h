// Where a call of the module takes a recorded pattern from: a path or an array of pixels.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "image/pattern_image.h"
#include "tools/cli_options.h"

namespace orlenta::python {

// The path of a str or an os.PathLike.
std::string path_text(const pybind11::object& path);

// The image of `source`: a path, opened as --image opens it (OSError when it cannot be read),
// or an array of pixels. Sets the image option of `given`.
std::shared_ptr<const Pattern_Image> source_image(const pybind11::object& source,
                                                  Option_Values& given);

}  // namespace orlenta::python
