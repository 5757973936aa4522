// Whether three cell angles (degrees) can belong to one cell.
#pragma once

namespace orlenta {

// The expression under the root of the cell volume, V = a b c sqrt(this), for angles in degrees:
// sin^2(gamma) - cos^2(beta) - cos^2(alpha) + 2 cos(alpha) cos(beta) cos(gamma).
// Angles admit a cell only where it is positive.
double cell_volume_root_argument(double alpha_deg, double beta_deg, double gamma_deg);

// True when the three angles can belong to one cell: the root argument exceeds the rounding
// noise of its terms, so a flat cell (three equal angles of 120 degrees, or one angle the sum
// of the other two) is refused even where rounding leaves it a hair above 0.
bool angles_admit_cell(double alpha_deg, double beta_deg, double gamma_deg);

}  // namespace orlenta
