#pragma once

#include <string>

#include "control/number.h"
#include "display/figure.h"

namespace orlenta {

// Saves the figure as an image at `path` (the suffix picks the format) with `dpi` dots per inch,
// through the same path as Save. Throws Cli_Error with the writer's message when it fails.
void write_pattern_image(const Figure& figure, const std::string& path, Whole dpi);

}  // namespace orlenta
