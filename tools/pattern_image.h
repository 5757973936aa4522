// Saving the pattern figure as an image from a command-line tool.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "base/number.h"
#include "figure/figure.h"
#include "figure/save_figure.h"

namespace orlenta {

// Saves the figure as an image at `path` (the suffix picks the format) with `dpi` dots per inch,
// through the same path as Save. Throws Cli_Error with the writer's message when it fails. A Qt
// platform that cannot start ends the program with status 2 and a message on `err`.
void write_pattern_image(const Figure& figure, const std::string& path, Whole dpi,
                         std::ostream& err);

// Runs `save` with the GUI application that painting needs, as write_pattern_image does.
// Throws Cli_Error with the writer's message when it fails.
void save_with_gui(const std::function<Save_Outcome()>& save, std::ostream& err);

}  // namespace orlenta
