/*
 * Runs the pattern computation on fixture crystals and checks which spots are marked as absent,
 * why, and with what relative intensity. A structure and a request go through compute_pattern, and
 * annotate_pattern then adds arrays that run parallel to the spots of the result. A spot is
 * therefore looked up by its indices once, and the row found addresses the arrays of the
 * annotation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "approx.h"
#include "physics/compute_pattern.h"
#include "structure/pattern_annotation.h"
#include "structure_fixtures.h"
#include "structure_request.h"

namespace orlenta {
namespace {

using test::near;

struct Annotated {
  Diffraction_Result result;
  Pattern_Annotation annotation;

  // Indices are stored shifted by the order so that they start at 0: at order 4, (0 0 -2) is
  // stored as (4 4 2). Empty when the beam direction does not excite the spot.
  std::optional<std::size_t> row(int h, int k, int l) const {
    const auto n = static_cast<int>(result.hkl_order);
    const Grid_Position p{h + n, k + n, l + n};
    const auto it = std::ranges::find(result.indices_all, p);
    if (it == result.indices_all.end()) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(it - result.indices_all.begin());
  }
};

Annotated annotate(const std::string& file, std::array<Whole, 3> beam, Whole order) {
  const Crystal_Structure structure = test::load_structure(file);
  const Pattern_Request request = test::request_for(structure, beam, order);
  Pattern_Computation pass = compute_pattern(request);
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(pass.result.failure.empty()) << pass.result.failure;
  // Has to come before the return, which moves pass.result away.
  Pattern_Annotation annotation = annotate_pattern(pass.result, request, structure);
  EXPECT_EQ(annotation.f_abs.size(), pass.result.indices_all.size());
  return {std::move(pass.result), std::move(annotation)};
}

struct Expected_Spot {
  std::array<int, 3> hkl;
  Absence absence;
  bool double_diffraction;
};

void expect_spots(const Annotated& pattern, const std::vector<Expected_Spot>& spots) {
  for (const Expected_Spot& spot : spots) {
    const auto [h, k, l] = spot.hkl;
    const std::optional<std::size_t> r = pattern.row(h, k, l);
    // Guards the dereferences of r below. It leaves this helper but not the calling test, which
    // goes on after the call.
    ASSERT_TRUE(r.has_value()) << h << " " << k << " " << l << " is not excited";
    EXPECT_EQ(pattern.annotation.absence[*r], spot.absence) << h << " " << k << " " << l;
    EXPECT_EQ(pattern.annotation.double_diffraction[*r] != 0, spot.double_diffraction)
        << h << " " << k << " " << l;
    if (spot.absence != Absence::allowed) {
      // Forbidden spots must be exactly 0, not a rounding residue of the sum over atoms, so no
      // tolerance is given.
      EXPECT_EQ(pattern.annotation.f_abs[*r], 0.0);
      EXPECT_EQ(pattern.annotation.intensity[*r], 0.0);
    }
  }
}

// Silicon along [1 1 0]: the diamond glide forbids (0 0 2), which (1 -1 1) + (-1 1 1) bring
// back; (0 0 1) is forbidden by the face centring; (2 -2 2) is allowed, its |F| zero by the
// atoms' special position only.
TEST(Pattern_Annotation, silicon_002_along_110_may_appear_by_double_diffraction) {
  const Annotated si = annotate("si.cif", {1, 1, 0}, 4);
  expect_spots(si, {
                       {{0, 0, 2}, Absence::symmetry, true},
                       {{0, 0, -2}, Absence::symmetry, true},
                       {{0, 0, 1}, Absence::centring, false},
                       {{0, 0, 4}, Absence::allowed, false},
                       {{1, -1, 1}, Absence::allowed, false},
                       {{2, -2, 0}, Absence::allowed, false},
                       {{2, -2, 2}, Absence::allowed, false},
                   });
  // This zero comes out of a cancelling sum, so it needs the absolute tolerance that the forbidden
  // spots do without.
  EXPECT_TRUE(near(si.annotation.f_abs[*si.row(2, -2, 2)], 0, 0, 1e-12));
}

// hcp magnesium along [1 1 0] (three axes; [1 1 -2 0] on four): the 6_3 screw forbids (0 0 1),
// which (1 -1 0) + (-1 1 1) bring back.
TEST(Pattern_Annotation, hcp_001_along_110_may_appear_by_double_diffraction) {
  const Annotated mg = annotate("mg.cif", {1, 1, 0}, 3);
  expect_spots(mg, {
                       {{0, 0, 1}, Absence::symmetry, true},
                       {{0, 0, 3}, Absence::symmetry, true},
                       {{0, 0, 2}, Absence::allowed, false},
                       {{1, -1, 0}, Absence::allowed, false},
                       {{-1, 1, 1}, Absence::allowed, false},
                   });
}

// Rock salt along [0 0 1]: a symmorphic group has only centring absences; (2 0 0) is the
// strongest spot, the direct beam left out of the maximum.
TEST(Pattern_Annotation, rock_salt_intensities_are_relative_to_the_strongest_spot) {
  const Annotated salt = annotate("nacl.cif", {0, 0, 1}, 3);
  expect_spots(salt, {
                         {{1, 0, 0}, Absence::centring, false},
                         {{2, 0, 0}, Absence::allowed, false},
                         {{2, 2, 0}, Absence::allowed, false},
                     });
  const Pattern_Annotation& a = salt.annotation;
  EXPECT_TRUE(std::ranges::none_of(a.absence, [](Absence x) { return x == Absence::symmetry; }));
  EXPECT_TRUE(std::ranges::none_of(a.double_diffraction, [](std::uint8_t x) { return x != 0; }));
  // At s = 0 the scattering factors exceed those at (2 0 0), so the plain ratio for the direct
  // beam would lie above 1; the expected value is exactly 1.
  EXPECT_EQ(a.intensity[*salt.row(0, 0, 0)], 1.0);
  EXPECT_TRUE(near(a.intensity[*salt.row(2, 0, 0)], 1.0, 1e-12));
  const double f200 = a.f_abs[*salt.row(2, 0, 0)];
  const double f220 = a.f_abs[*salt.row(2, 2, 0)];
  EXPECT_TRUE(near(a.intensity[*salt.row(2, 2, 0)], f220 * f220 / (f200 * f200), 1e-12));
  double largest = 0;
  for (std::size_t r = 0; r < a.intensity.size(); ++r) {
    // The direct beam is skipped since its 1.0 would hide a strongest spot that falls short of 1.
    if (r != *salt.row(0, 0, 0)) {
      largest = std::max(largest, a.intensity[r]);
    }
  }
  EXPECT_EQ(largest, a.intensity[*salt.row(2, 0, 0)]);
}

TEST(Pattern_Annotation, a_refused_pass_has_no_spots) {
  const Crystal_Structure structure = test::load_structure("nacl.cif");
  Diffraction_Result refused;
  refused.failure = "the order lies beyond 1 to 10";
  // A large order with no spots behind it: the arrays must follow the empty spot list and not the
  // order.
  refused.hkl_order = 1000;
  const Pattern_Annotation a = annotate_pattern(refused, Pattern_Request{}, structure);
  EXPECT_TRUE(a.f_abs.empty());
  EXPECT_TRUE(a.double_diffraction.empty());
}

}  // namespace
}  // namespace orlenta
