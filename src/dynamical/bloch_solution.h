// Bloch-wave solution of a crystal's dynamical diffraction, evaluated at any thickness (nm).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/result.h"
#include "dynamical/bloch_conditions.h"
#include "dynamical/bloch_system.h"
#include "dynamical/bloch_waves.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// The dynamical diffraction of a crystal solved once for its incidences (one, or the steps of
// a precession cone): any thickness is then evaluated from the Bloch waves without solving
// again.
class Bloch_Solution {
 public:
  Bloch_Solution(std::vector<Bloch_Beam> beams, std::vector<Bloch_Waves> incidences);

  // The beams, the direct beam first.
  const std::vector<Bloch_Beam>& beams() const { return beams_; }

  // The row of `index` in beams(), or nothing for a reflection outside the beam set.
  std::optional<std::size_t> beam_row(const Miller_Index& index) const;

  // |psi_g|^2 of every beam at `thickness_nm` as fractions of the incident beam, averaged over
  // the incidences; they sum to 1 without absorption.
  std::vector<double> intensities_at(double thickness_nm) const;

  // The same into `out`, reusing its storage.
  void intensities_at(double thickness_nm, std::vector<double>& out) const;

 private:
  std::vector<Bloch_Beam> beams_;
  std::vector<Bloch_Waves> incidences_;
};

// The incidences of `conditions`, unit vectors in the pattern's frame: the tilted beam, or
// precession_steps directions evenly spaced on the cone of precession_mrad about it.
std::vector<std::array<double, 3>> incidence_directions(const Bloch_Conditions& conditions);

// The Bloch waves of `structure` under `conditions`; refused as make_bloch_system refuses, or
// for a tilt or precession that is not finite or precession steps out of 1 to
// max_precession_steps.
Result<Bloch_Solution> solve_bloch(const Crystal_Structure& structure,
                                   const Bloch_Conditions& conditions);

}  // namespace orlenta
