// A 2-D numpy array as a recorded pattern, and a recorded pattern as a numpy array.
#pragma once

#include <pybind11/numpy.h>

#include <memory>

#include "image/pattern_image.h"

namespace orlenta::python {

// The pixels of a 2-D array of uint8/16/32, int8/16/32 or float32/64, read in place when each
// row is contiguous; any other layout or type is converted first. Throws ValueError for an array
// that is not 2-D or an image the reader refuses.
std::shared_ptr<const Pattern_Image> image_from_array(const pybind11::array& pixels);

// The values of `image` as a float32 array that shares its memory.
pybind11::array_t<float> array_of_image(std::shared_ptr<const Pattern_Image> image);

}  // namespace orlenta::python
