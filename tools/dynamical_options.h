// Command-line options of dynamical intensities: thickness (nm), g_max (nm^-1), tilt.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "dynamical/bloch_conditions.h"
#include "tools/cli_options.h"

namespace orlenta {

// The options of dynamical intensities, each declared once with its help.
inline constexpr std::array<Option_Row, 8> dynamical_option_rows{{
    {"dynamical", "",
     "dynamical intensities by Bloch waves at each --thickness (needs --cif); the image of "
     "--output shows the first thickness"},
    {"thickness", "NM|A:B:STEP",
     "specimen thicknesses in nm, at least 0: one, a range from A to B in steps, or a list "
     "T1,T2,..."},
    {"gmax", "NM_INV", "the beams: reflections up to this |g|, nm^-1 (default 30)"},
    {"laue-zones", "N", "also the first N higher-order Laue zones, 0..3 (default 0)"},
    {"absorption", "KAPPA",
     "absorptive potential as a fraction of the potential, 0 up to 1 exclusive (default 0)"},
    {"beam-tilt", "TX,TY", "tilt of the beam about the pattern's x and y axes, mrad (default 0,0)"},
    {"precession", "MRAD", "precession semi-angle, mrad: intensities averaged on the cone"},
    {"precession-steps", "N", "incidences on the precession cone, 1..4096 (default 64)"},
}};

// More thicknesses than this in one run are refused.
inline constexpr std::size_t max_thicknesses = 10000;

// What the dynamical options ask for; the voltage and the zone come from the pass.
struct Dynamical_Options {
  Bloch_Conditions conditions;
  std::vector<double> thickness_nm;
};

// Nothing without --dynamical. Throws Cli_Error naming the option for a value it does not
// take, for --dynamical without a structure or a thickness, and for another of these options
// without --dynamical.
std::optional<Dynamical_Options> parse_dynamical_options(const Option_Values& given,
                                                         bool has_structure);

}  // namespace orlenta
