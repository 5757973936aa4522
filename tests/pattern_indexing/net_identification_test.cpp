#include "pattern_indexing/net_identification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "phase_recordings.h"
#include "powder/structure_crystal.h"
#include "structure/read_cif.h"
#include "structure_request.h"

namespace orlenta {
namespace {

// Rutile along [0 0 1] shows (1 1 0) and (2 0 0) but not (1 0 0), which the 4_2 screw axis and
// the n glide forbid; the spots still lie on the square net of a* = 1 / 0.45937 nm^-1, since
// (1 0 0) = (2 1 0) - (1 1 0). The net is identified by the lattice's reflections.
TEST(Net_Identification, TakesReflectionsAScrewAxisForbidsAsTheNetsBasis) {
  const Result<Crystal_Structure> rutile = read_cif_text(test::rutile_cif);
  ASSERT_TRUE(rutile.ok()) << rutile.error();
  const Indexing_Crystal crystal = pass_crystal(test::request_for(*rutile, {0, 0, 1}, 3), &*rutile);
  ASSERT_TRUE(crystal_forbids(crystal, {1, 0, 0}));
  constexpr double scale = 0.08;                      // nm^-1 per px
  const double side_px = 1 / rutile->cell.a / scale;  // a* on the image
  Spot_Net net;
  net.a = {side_px, 0};
  net.b = {0, side_px};
  Net_Identification_Options options;
  options.scale_nm_inv_per_px = scale;
  options.scale_window = 0.05;
  const Result<std::vector<Net_Assignment>> found = assign_net(crystal, net, options);
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_FALSE(found->empty());
  const Zone_Axis& zone = found->front().zone;
  EXPECT_EQ(std::abs(zone.u) + std::abs(zone.v), 0);
  EXPECT_EQ(std::abs(zone.w), 1);
  EXPECT_NEAR(found->front().scale_nm_inv_per_px, scale, 1e-9);
}

}  // namespace
}  // namespace orlenta
