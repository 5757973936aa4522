// Side of the pattern figure (inches) and its screen and saved resolutions.
#pragma once

namespace orlenta {

// The pattern is drawn as a square figure of this side, inches, at one of two resolutions: the
// window's canvas and the saved files.
inline constexpr double figure_side_in = 6.0;
inline constexpr double screen_pixels_per_inch = 100.0;
inline constexpr double saved_dots_per_inch = 400.0;

}  // namespace orlenta
