/*
 * Solves a crystal's diffraction once for each beam direction and then evaluates intensities at
 * any thickness from the stored waves. solve_bloch checks the conditions, builds one system of
 * beams and solves a structure matrix for every direction from incidence_directions. The resulting
 * Bloch_Solution averages over those solutions, so asking for another thickness solves nothing
 * again.
 */
#include "dynamical/bloch_solution.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace orlenta {

Bloch_Solution::Bloch_Solution(std::vector<Bloch_Beam> beams, std::vector<Bloch_Waves> incidences)
    : beams_(std::move(beams)), incidences_(std::move(incidences)) {}

std::optional<std::size_t> Bloch_Solution::beam_row(const Miller_Index& index) const {
  const auto found = std::ranges::find(beams_, index, &Bloch_Beam::index);
  if (found == beams_.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(found - beams_.begin());
}

std::vector<double> Bloch_Solution::intensities_at(double thickness_nm) const {
  std::vector<double> out;
  intensities_at(thickness_nm, out);
  return out;
}

void Bloch_Solution::intensities_at(double thickness_nm, std::vector<double>& out) const {
  // Zeroed first, because each incidence adds its share to what is already there.
  out.assign(beams_.size(), 0.0);
  // Each incidence counts equally, 1/64 for 64 of them. There must be at least one; solve_bloch
  // keeps to that by refusing fewer than 1 precession step.
  const double weight = 1.0 / static_cast<double>(incidences_.size());
  for (const Bloch_Waves& waves : incidences_) {
    waves.add_intensities(thickness_nm, weight, out);
  }
}

std::vector<std::array<double, 3>> incidence_directions(const Bloch_Conditions& conditions) {
  if (conditions.precession_mrad == 0) {
    return {incidence_direction(conditions.tilt)};
  }
  std::vector<std::array<double, 3>> directions;
  const auto steps = static_cast<std::size_t>(conditions.precession_steps);
  directions.reserve(steps);
  for (std::size_t step = 0; step < steps; ++step) {
    // The last step stops short of the full turn, so no azimuth counts twice: 4 steps give 0, 90,
    // 180 and 270 degrees.
    const double azimuth =
        2 * std::numbers::pi * static_cast<double>(step) / static_cast<double>(steps);
    directions.push_back(incidence_direction(
        {conditions.tilt.x_mrad + conditions.precession_mrad * std::cos(azimuth),
         conditions.tilt.y_mrad + conditions.precession_mrad * std::sin(azimuth)}));
  }
  return directions;
}

Result<Bloch_Solution> solve_bloch(const Crystal_Structure& structure,
                                   const Bloch_Conditions& conditions) {
  if (!std::isfinite(conditions.tilt.x_mrad) || !std::isfinite(conditions.tilt.y_mrad)) {
    return failure("the beam tilt must be finite");
  }
  if (!(std::isfinite(conditions.precession_mrad) && conditions.precession_mrad >= 0)) {
    return failure("the precession angle must be at least 0");
  }
  if (conditions.precession_steps < 1 || conditions.precession_steps > max_precession_steps) {
    return failure("the precession steps must be 1 to " + std::to_string(max_precession_steps));
  }
  Result<Bloch_System> system = make_bloch_system(structure, conditions);
  if (!system) {
    return failure(system.error());
  }
  std::vector<Bloch_Waves> waves;
  for (const std::array<double, 3>& direction : incidence_directions(conditions)) {
    waves.push_back(solve_structure_matrix(structure_matrix(system.value(), direction)));
  }
  // The beams are moved out only now, since the loop above still needs the system.
  return Bloch_Solution(std::move(system).value().beams, std::move(waves));
}

}  // namespace orlenta
