/*
 * Formats zone candidates as text on a stream, either as one JSON object or as CSV with a header
 * row. Both writers keep the order they are given, neither sorting nor cutting the list, so
 * ranking and limiting must be done before the call. Numbers pass through json_number or
 * csv_number, which keeps their text form in one place for each format.
 */
#include "tools/index_report.h"

#include <array>
#include <string>
#include <string_view>

#include "tools/report_text.h"

namespace orlenta {

namespace {

// The pairs of spots the measured angles lie between, in the order measured.
constexpr std::array<std::string_view, 3> angle_names{"angle_1_2_deg", "angle_1_3_deg",
                                                      "angle_2_3_deg"};

// Joins the values into a JSON array on one line; no values give "[]".
std::string json_numbers(std::span<const double> values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out += (i == 0 ? "" : ", ") + json_number(values[i]);
  }
  return out + "]";
}

}  // namespace

void write_candidates_json(std::ostream& out, std::span<const Zone_Candidate> candidates) {
  out << "{\n  \"candidates\": [";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Zone_Candidate& candidate = candidates[i];
    // The separator goes before each entry, so none trails after the last one, which JSON would
    // not allow.
    out << (i == 0 ? "\n" : ",\n");
    out << "    {\"zone\": [" << candidate.zone.u << ", " << candidate.zone.v << ", "
        << candidate.zone.w << "], \"spots\": [";
    for (std::size_t s = 0; s < candidate.spots.size(); ++s) {
      const Miller_Index& g = candidate.spots[s];
      out << (s == 0 ? "" : ", ") << "[" << g.h << ", " << g.k << ", " << g.l << "]";
    }
    out << "], \"r_mm\": " << json_numbers(candidate.radii)
        << ", \"angles_deg\": " << json_numbers(candidate.angles)
        << ", \"residual\": " << json_number(candidate.residual)
        << ", \"score\": " << json_number(candidate.score) << "}";
  }
  // With no candidates the bracket closes on the same line, giving "candidates": [], still a valid
  // object.
  out << (candidates.empty() ? "]\n" : "\n  ]\n");
  out << "}\n";
}

// The header is built from the two counts but the rows from each candidate's own lists, so every
// candidate must hold `spot_count` indices and radii and `angle_count` angles for the columns to
// line up. Two spots with one angle give 4 + 6 + 2 + 1 + 2 = 15 columns. With no candidates the
// header is still written.
void write_candidates_csv(std::ostream& out, std::span<const Zone_Candidate> candidates,
                          std::size_t spot_count, std::size_t angle_count) {
  out << "rank,u,v,w";
  for (std::size_t s = 1; s <= spot_count; ++s) {
    const std::string n = std::to_string(s);
    out << ",h" << n << ",k" << n << ",l" << n;
  }
  for (std::size_t s = 1; s <= spot_count; ++s) {
    out << ",r" << s << "_mm";
  }
  // Two angles of three spots take the first two names, 1-2 and 1-3. The second bound keeps the
  // index inside the table.
  for (std::size_t a = 0; a < angle_count && a < angle_names.size(); ++a) {
    out << ',' << angle_names[a];
  }
  out << ",residual,score\n";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Zone_Candidate& candidate = candidates[i];
    // The rank is the position in the list counted from 1.
    out << i + 1 << ',' << candidate.zone.u << ',' << candidate.zone.v << ',' << candidate.zone.w;
    for (const Miller_Index& g : candidate.spots) {
      out << ',' << g.h << ',' << g.k << ',' << g.l;
    }
    for (const double radius : candidate.radii) {
      out << ',' << csv_number(radius);
    }
    for (const double angle : candidate.angles) {
      out << ',' << csv_number(angle);
    }
    out << ',' << csv_number(candidate.residual) << ',' << csv_number(candidate.score) << '\n';
  }
}

}  // namespace orlenta
