/*
 * Tests the ranking of candidate phases at two levels. Hand-built zone lists go straight to
 * rank_phases, where the leader, its confidence and part of the verdict are checked exactly;
 * simulated recordings go through identify_phase, where a share of misses is allowed. Candidates
 * name a phase by its position in the list passed in, so names, indexing results, structures and
 * phases must be kept in the same order throughout.
 */
#include "pattern_indexing/phase_identification.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "phase_recordings.h"
#include "powder/structure_crystal.h"
#include "structure/read_cif.h"
#include "structure_request.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// With four structures, five zones each and two turns there are 40 cases, so each count must reach
// 36.
constexpr double required_share = 0.9;
// Has to stay below stated_uncertainty: the true phase fits at a scale 3 % from the nominal one,
// which the query must still allow.
constexpr double scale_error = 0.03;         // of the nominal scale given to the indexing
constexpr double stated_uncertainty = 0.05;  // of the scale, as the query states it
constexpr int turns_per_zone = 2;

// A zone with the given figure of merit, meeting the acceptance rule unless told otherwise.
Indexed_Zone zone_of(Zone_Axis axis, double figure, double scale_off = 0.0) {
  Indexed_Zone z;
  z.zone = axis;
  z.figure_of_merit = figure;
  // 18 of 20 strong spots explained leaves 2 missed, which is the 0.1 in missed_share; change
  // these values together or the zone contradicts itself.
  z.strong = 20;
  z.strong_explained = 18;
  z.fit.matched = 18;
  z.fit.residual_px = 0.5;
  z.missed_share = 0.1;
  // A relative deviation, compared with the 0.05 that the ranking test states as uncertainty: 0.08
  // puts a zone outside the scale, the default 0 inside.
  z.scale_error = scale_off;
  return z;
}

// Fills in the zones alone; the rest of the result keeps its defaults, so a row's outcome comes
// from its zones and their order.
Auto_Index_Result indexed_with(std::vector<Indexed_Zone> zones) {
  Auto_Index_Result r;
  r.zones = std::move(zones);
  return r;
}

struct Rank_Row {
  const char* name;
  std::vector<std::vector<Indexed_Zone>> zones;  // of each phase
  // Index into zones of the phase expected at the front, which need not be the one with the
  // highest figure of merit.
  std::size_t first_phase;
  bool confident;
  // Looked for anywhere in the verdict, so a row pins only the words it cares about.
  const char* verdict_part;
};

class Rank_Phases : public testing::TestWithParam<Rank_Row> {};

// [0 0 1] costs 0.01 of its score for simplicity, [1 1 1] 0.03.
TEST_P(Rank_Phases, CallsOnlyAClearLeaderConfident) {
  const Rank_Row& row = GetParam();
  const std::vector<std::string> names{"A", "B", "C"};
  std::vector<Auto_Index_Result> indexed;
  for (const auto& zones : row.zones) {
    indexed.push_back(indexed_with(zones));
  }
  Auto_Index_Options options;
  options.scale_uncertainty = stated_uncertainty;
  // The span cuts the names to the number of phases in the row, so that names and results match in
  // length. A row may have three phases at most, since a fourth would make the span run past the
  // names.
  const Phase_Identification r =
      rank_phases(std::span(names.data(), row.zones.size()), std::move(indexed), options);
  ASSERT_FALSE(r.candidates.empty());
  EXPECT_EQ(r.candidates.front().phase, row.first_phase);
  EXPECT_EQ(r.confident, row.confident);
  EXPECT_EQ(r.candidates.front().confident, row.confident);
  // Confidence belongs to the leader alone, even where the overall answer is confident.
  for (std::size_t i = 1; i < r.candidates.size(); ++i) {
    EXPECT_FALSE(r.candidates[i].confident);
  }
  EXPECT_NE(r.verdict.find(row.verdict_part), std::string::npos) << r.verdict;
}

// In LeadsByTooLittle the scores are about 0.89 and 0.84, a lead of 0.05 that is not enough, while
// ClearLead leads by about 0.4. A zone 8 % off the scale cannot come first despite its higher
// figure, yet it still denies confidence to the phase that does. In OwnPhaseNeedsNoLead the close
// second zone belongs to the same phase, so it is no rival.
INSTANTIATE_TEST_SUITE_P(
    Phases, Rank_Phases,
    testing::Values(
        Rank_Row{"ClearLead", {{zone_of({0, 0, 1}, 0.9)}, {zone_of({1, 1, 1}, 0.5)}}, 0, true, ""},
        Rank_Row{"LeadsByTooLittle",
                 {{zone_of({0, 0, 1}, 0.9)}, {zone_of({0, 0, 1}, 0.85)}},
                 0,
                 false,
                 "no confident match: the best, A [0 0 1] (score 0.89), leads B"},
        Rank_Row{"SecondPhaseLeads",
                 {{zone_of({1, 1, 1}, 0.4)}, {zone_of({0, 0, 1}, 0.95)}, {}},
                 1,
                 true,
                 ""},
        Rank_Row{"LeaderOutsideTheScale",
                 {{zone_of({0, 0, 1}, 0.95, 0.08)}, {zone_of({1, 1, 1}, 0.5)}},
                 1,
                 false,
                 "leads A [0 0 1]"},
        Rank_Row{"RivalOutsideTheScaleStillCounts",
                 {{zone_of({0, 0, 1}, 0.8)}, {zone_of({0, 0, 1}, 0.85, 0.08)}},
                 0,
                 false,
                 "leads B [0 0 1]"},
        Rank_Row{"LeadsAloneWithAPartialFit",
                 {{zone_of({0, 0, 1}, 0.35)}, {zone_of({1, 1, 1}, 0.1)}},
                 0,
                 false,
                 "explains the pattern too little (figure of merit 0.35)"},
        Rank_Row{"OwnPhaseNeedsNoLead",
                 {{zone_of({0, 0, 1}, 0.9), zone_of({0, 1, 1}, 0.89)}, {}},
                 0,
                 true,
                 ""}),
    test::Row_Name());

TEST(Rank_Phases, SaysNoConfidentMatchWhenNoPhaseHasAZone) {
  const std::vector<std::string> names{"A", "B"};
  std::vector<Auto_Index_Result> indexed(2);
  const Phase_Identification r = rank_phases(names, std::move(indexed), {});
  EXPECT_FALSE(r.confident);
  // Searching backwards from position 0 can match only at the start, so this demands that the
  // verdict begin with these words.
  EXPECT_EQ(r.verdict.rfind("no confident match", 0), 0U) << r.verdict;
}

TEST(Identify_Phase, RefusesAnEmptyListOfPhases) {
  EXPECT_FALSE(identify_phase_spots({}, 64, 64, {}, {}).ok());
}

struct Phase_Case {
  std::string_view cif;
  std::vector<std::array<int, 3>> zones;
};

// Four structures whose nets part by more than the scale's uncertainty: aluminium and rock salt
// (both Fm-3m, cells 39 % apart), magnesium (hexagonal) and rutile (tetragonal).
const std::array<Phase_Case, 4> phase_cases{{
    {test::aluminium_cif, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 1, 2}, {0, 1, 3}}},
    {test::rock_salt_cif, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 1, 2}, {0, 1, 3}}},
    {test::magnesium_cif, {{0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {2, 1, 0}}},
    {test::rutile_cif, {{0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}}},
}};

// The request names the same zone for every structure, whatever zone is recorded later; the
// structure's name becomes the phase's label in the output.
Candidate_Phase phase_of(const Crystal_Structure& structure) {
  return {structure.name, pass_crystal(test::request_for(structure, {0, 0, 1}, 3), &structure)};
}

// Patterns of the low zones of each structure, drawn from its own lattice and |F|^2 with a
// random rotation, a shifted centre and the scale given 3 % off (uncertainty stated as 5 %),
// each zone twice.
// Among all four the true phase comes first in nine cases of ten; with the true phase withheld
// no candidate is called confident in nine of ten.
TEST(Identify_Phase, NamesTheTruePhaseAndNoneWhenItIsWithheld) {
  // Filled in step with phases, so index p means the same substance in phase_cases, structures and
  // phases.
  std::vector<Crystal_Structure> structures;
  std::vector<Candidate_Phase> phases;
  for (const Phase_Case& c : phase_cases) {
    Result<Crystal_Structure> read = read_cif_text(c.cif);
    ASSERT_TRUE(read.ok()) << read.error();
    structures.push_back(std::move(read).value());
    phases.push_back(phase_of(structures.back()));
  }
  // One generator with a fixed seed feeds every case in turn, so an added draw, zone or structure
  // changes all recordings after it.
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int cases = 0;
  int first = 0;
  int withheld_honest = 0;
  for (std::size_t p = 0; p < phase_cases.size(); ++p) {
    // Erasing entry p moves the later phases down by one, so an index from the withheld run is
    // valid only in that result's own phases, not in structures.
    std::vector<Candidate_Phase> others = phases;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(p));
    for (const std::array<int, 3>& zone : phase_cases[p].zones) {
      for (int turn = 0; turn < turns_per_zone; ++turn) {
        test::Phase_Recording r;
        r.zone = zone;
        r.rotation_deg = 360 * unit(random);
        // Shifts the centre by up to 15 px either way along each axis; the query is not told of
        // the shift or the rotation.
        r.centre_x_px = r.side_px / 2.0 + 30 * (unit(random) - 0.5);
        r.centre_y_px = r.side_px / 2.0 + 30 * (unit(random) - 0.5);
        r.seed = static_cast<std::uint32_t>(random());
        const Pattern_Image image = test::phase_recording(structures[p], r);
        Auto_Index_Query query;
        query.accvolt = 200;
        // Gives 0.97 or 1.03 times the true scale, with equal chance.
        query.scale_nm_inv_per_px =
            r.scale_nm_inv_per_px * (1 + (unit(random) < 0.5 ? -scale_error : scale_error));
        query.options.scale_uncertainty = stated_uncertainty;
        const Result<Phase_Identification> all = identify_phase(image, query, phases);
        const Result<Phase_Identification> withheld = identify_phase(image, query, others);
        ASSERT_TRUE(all.ok()) << all.error();
        ASSERT_TRUE(withheld.ok()) << withheld.error();
        ++cases;
        // An empty candidate list counts as a miss rather than stopping the test.
        const bool right = !all->candidates.empty() && all->candidates.front().phase == p;
        first += right ? 1 : 0;
        // Only confidence counts here: some wrong phase may lead, as long as it is not called
        // confident.
        withheld_honest += withheld->confident ? 0 : 1;
        if (!right || withheld->confident) {
          std::printf("%s [%d %d %d]: first %s; withheld: %s\n", structures[p].name.c_str(),
                      zone[0], zone[1], zone[2],
                      all->candidates.empty() ? all->verdict.c_str()
                                              : all->phases[all->candidates.front().phase].c_str(),
                      withheld->confident ? withheld->phases[withheld->candidates[0].phase].c_str()
                                          : "none confident");
        }
      }
    }
  }
  std::printf("true phase first in %d of %d; withheld, none confident in %d\n", first, cases,
              withheld_honest);
  EXPECT_GE(first, required_share * cases);
  EXPECT_GE(withheld_honest, required_share * cases);
}

}  // namespace
}  // namespace orlenta
