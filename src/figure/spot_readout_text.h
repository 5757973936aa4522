// Readout lines of a spot (d in nm, |g| in nm^-1, R in mm), of a pair and of the pointer.
#pragma once

#include <optional>
#include <string>

#include "crystal/miller_index.h"
#include "indexing/index_text.h"
#include "indexing/spot_geometry.h"
#include "structure/absence.h"

namespace orlenta {

// What the readout knows of one drawn spot; with a crystal structure also its relative
// intensity, and whether a forbidden reflection may appear by double diffraction.
struct Spot_Record {
  Spot_Readout geometry;  // indices, d, |g|, R
  double weight = 0.0;    // marker weight, 1 on the zero plane
  Absence absence = Absence::allowed;
  std::optional<double> intensity;  // |F|^2 / max |F|^2 of the drawn spots
  bool double_diffraction = false;
  // With the dynamical drawing on: the thickness and the spot's intensity there as a fraction of
  // the incident beam, nothing for a spot outside the beams.
  struct Dynamical {
    double thickness_nm = 0.0;
    std::optional<double> intensity;
  };
  std::optional<Dynamical> dynamical;
};

// The readout lines of a spot: indices, d (nm), |g| = 1/d (nm^-1), R (mm), weight, with a
// structure the relative intensity (and with the dynamical drawing on the dynamical one beside
// it), and for an absent spot why it is absent.
std::string spot_text(const Spot_Record& spot, Index_Notation notation);

// The readout lines of two selected spots: both indices, the angle between them (degrees, from
// the metric), their zone g1 x g2 in lowest terms, R2 / R1 and both R.
std::string pair_text(const Spot_Pair_Readout& pair, Index_Notation notation);

// The readout lines of a pointer at (x, y) mm on the screen: the position, R, and the reciprocal
// length R / (wavelength L) that a spot there would have (nm^-1).
std::string pointer_text(double x, double y, const Camera_Setting& camera);

}  // namespace orlenta
