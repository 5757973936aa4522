// Pattern of a pass written as JSON or CSV: spots with positions (mm) and spacings (nm).
#pragma once

#include <ostream>
#include <vector>

#include "figure/figure.h"
#include "figure/pattern_figure.h"
#include "physics/compute_pattern.h"
#include "powder/powder_rings.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "structure/pattern_annotation.h"
#include "tools/dynamical_report.h"

namespace orlenta {

// One excited point as the writers give it.
struct Spot_Row {
  Whole h = 0;  // Miller indices
  Whole k = 0;
  Whole l = 0;
  Spot spot;
  bool allowed = false;
  double d_nm = 0.0;  // infinite for 0 0 0
};

// Whether rows carry their plane spacing; many patterns at once may leave it out (d_nm stays 0).
enum class Row_Spacing { computed, left_out };

// Appends the excited points in grid order to `rows`, each with its centring verdict and, when
// computed, its plane spacing; returns how many were appended.
std::size_t append_spot_rows(const Pattern_Computation& computation, Row_Spacing spacing,
                             std::vector<Spot_Row>& rows);

// The excited points in grid order, each with its centring verdict and plane spacing.
std::vector<Spot_Row> spot_rows(const Pattern_Computation& computation);

// The pattern as one JSON object: system and lattice names, wavelength (nm), cell volume (nm^3),
// rec_const_ave (dimensionless), deviation fraction, order, the plot range and label offset (mm),
// and every excited point in grid order with its screen position (mm), weight, centring verdict,
// plane spacing (nm) and label source. Doubles are written as their shortest round-trip text.
// `state` is the state after the computation (spotD holds the fraction). With four_index each
// point also has its indices (h k i l) as `hkil`, and its label reads them. With a crystal
// `structure` and its `annotation` the object also names the structure (name, formula, space
// group symbol and number, atoms in the cell) and each point gains f_abs (|F|, nm), intensity
// (relative), absence (null, "centring" or "symmetry") and double_diffraction. A `dynamical`
// pass adds its settings and each point's dynamical_intensity. A tilted crystal adds
// tilt_deg [x, y]; the kikuchi switch adds kikuchi, the pairs of kikuchi_drawings within the
// plot range (strong ones only with a `kikuchi_strength`), each with h, k, l and lines_mm [[x0, y0,
// x1, y1], [x0, y0, x1, y1]]. The `rings` of the rings switch add rings, each with hkl [h, k, l],
// d_nm, r_mm, multiplicity and intensity (relative to the strongest).
void write_pattern_json(std::ostream& out, const Parameter_State& state,
                        const Pattern_Computation& computation, const Figure& figure,
                        const Figure_Switches& switches,
                        const Crystal_Structure* structure = nullptr,
                        const Pattern_Annotation* annotation = nullptr,
                        const Dynamical_Pass* dynamical = nullptr,
                        const Reflection_Strength& kikuchi_strength = {},
                        const std::vector<Powder_Ring>* rings = nullptr);

// The excited points as CSV with the header h,k,l,x_mm,y_mm,weight,allowed,d_nm; d_nm is empty
// for 0 0 0. An annotation adds the columns f_abs,intensity,absence,double_diffraction, absence
// empty for an allowed point. A `dynamical` pass adds a column for each thickness.
void write_pattern_csv(std::ostream& out, const Pattern_Computation& computation,
                       const Pattern_Annotation* annotation = nullptr,
                       const Dynamical_Pass* dynamical = nullptr);

}  // namespace orlenta
