/*
 * Writes one computed pattern as text, either a JSON object or CSV rows, on the caller's stream.
 * Both writers get their rows from spot_rows, which turns grid positions into signed indices and
 * marks the allowed points. Fields of the annotation and the dynamical pass are joined to the rows
 * by row number, so both must have been made for the same excited points in the same order. The
 * JSON is put together by hand, and the helpers depend on who writes the comma between two
 * members.
 */
#include "tools/pattern_report.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_text.h"
#include "crystal/four_index.h"
#include "figure/pattern_figure.h"
#include "figure/ring_figure.h"
#include "physics/crystal_tilt.h"
#include "physics/kikuchi_lines.h"
#include "physics/plane_spacing.h"
#include "tools/report_text.h"

namespace orlenta {

namespace {

std::string bool_text(bool value) {
  return value ? "true" : "false";
}

// The name of an absence, empty for an allowed reflection.
std::string_view absence_text(Absence absence) {
  switch (absence) {
    case Absence::centring:
      return "centring";
    case Absence::symmetry:
      return "symmetry";
    case Absence::allowed:
      break;
  }
  return {};
}

// Ends its member with a comma and a line break, so another member has to follow in the object.
void write_structure_json(std::ostream& out, const Crystal_Structure& structure) {
  out << "  \"structure\": {\"name\": " << json_string(structure.name)
      << ", \"formula\": " << json_string(structure.formula)
      << ", \"space_group\": " << json_string(structure.space_group.symbol)
      << ", \"space_group_number\": " << std::to_string(structure.space_group.number)
      << ", \"atoms_in_cell\": " << std::to_string(structure.atoms.size());
  // Only a file read with warnings gains the field, so other outputs stay as they were.
  if (!structure.warnings.empty()) {
    out << ", \"warnings\": [";
    for (std::size_t i = 0; i < structure.warnings.size(); ++i) {
      out << (i == 0 ? "" : ", ") << json_string(structure.warnings[i]);
    }
    out << "]";
  }
  out << "},\n";
}

// Adds fields to an object that is already open and holds a field, hence the leading comma. `row`
// is the position in indices_all, so the annotation's parallel arrays need an element for every
// excited point.
void write_annotation_json(std::ostream& out, const Pattern_Annotation& annotation,
                           std::size_t row) {
  const std::string_view absence = absence_text(annotation.absence[row]);
  out << ", \"f_abs\": " << json_number(annotation.f_abs[row])
      << ", \"intensity\": " << json_number(annotation.intensity[row])
      << ", \"absence\": " << (absence.empty() ? "null" : json_string(absence))
      << ", \"double_diffraction\": " << bool_text(annotation.double_diffraction[row] != 0);
}

void write_kikuchi_json(std::ostream& out, const Cell_Geometry& geometry, const Crystal_Tilt& tilt,
                        const Parameter_State& state, const Figure& figure,
                        const Reflection_Strength& strength) {
  out << "  \"kikuchi\": [";
  // Without a plot range the list is empty, and the member is still written, as []. cameraC is
  // read only in the branch that has a range.
  const std::vector<Kikuchi_Drawing> pairs =
      figure.range
          ? kikuchi_drawings(geometry, tilt, state.hkl_order, state.bravais, state.cameraC.value(),
                             figure.range->lo, figure.range->hi, strength)
          : std::vector<Kikuchi_Drawing>{};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Kikuchi_Drawing& pair = pairs[i];
    out << (i == 0 ? "\n" : ",\n") << "    {\"h\": " << pair.g.h << ", \"k\": " << pair.g.k
        << ", \"l\": " << pair.g.l << ", \"lines_mm\": [";
    for (std::size_t side = 0; side < pair.lines.size(); ++side) {
      const Screen_Segment& line = pair.lines[side];
      out << (side == 0 ? "[" : ", [") << json_number(line.from.x) << ", "
          << json_number(line.from.y) << ", " << json_number(line.to.x) << ", "
          << json_number(line.to.y) << "]";
    }
    out << "]}";
  }
  // An empty list closes on the line it opened on; otherwise the bracket gets its own line. The
  // comma is there in both cases because spots comes later.
  out << (pairs.empty() ? "],\n" : "\n  ],\n");
}

// With `four_indices` each ring also gives its (h k i l), as the spots do.
void write_rings_json(std::ostream& out, const std::vector<Powder_Ring>& rings,
                      const Parameter_State& state, bool four_indices) {
  out << "  \"rings\": [";
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const Powder_Ring& ring = rings[i];
    out << (i == 0 ? "\n" : ",\n") << "    {\"hkl\": [" << ring.hkl.h << ", " << ring.hkl.k << ", "
        << ring.hkl.l << "], \"d_nm\": " << json_number(ring.d_nm)
        << ", \"r_mm\": " << json_number(ring_radius_mm(ring, state))
        << ", \"multiplicity\": " << ring.multiplicity
        << ", \"intensity\": " << json_number(ring.intensity);
    // The added third index is -(h + k), so (1 1 0) becomes 1, 1, -2, 0.
    if (four_indices) {
      const Miller_Bravais_Index g = four_index(ring.hkl);
      out << ", \"hkil\": [" << g.h << ", " << g.k << ", " << g.i << ", " << g.l << "]";
    }
    out << "}";
  }
  out << (rings.empty() ? "],\n" : "\n  ],\n");
}

}  // namespace

// The allowed set is an ordered subset of the excited points, so one walk along both tells
// each point's verdict.
std::size_t append_spot_rows(const Pattern_Computation& computation, Row_Spacing spacing,
                             std::vector<Spot_Row>& rows) {
  const Diffraction_Result& result = computation.result;
  const Whole n = result.hkl_order;
  // Points at the next allowed position not yet met. With excited points P0, P1, P2, P3 and
  // allowed P1, P3, it stays 0 at P0, moves to 1 at P1, waits at P2 and moves to 2 at P3. Both
  // lists must keep the same order: an allowed position that never turns up would hold the walk
  // there and mark all later points as not allowed.
  std::size_t next_allowed = 0;
  for (std::size_t row = 0; row < result.indices_all.size(); ++row) {
    const Grid_Position& position = result.indices_all[row];
    Spot_Row out;
    // Grid positions are shifted by the order, so position n stands for index 0: with order 5,
    // position 5 gives 0, 7 gives 2 and 0 gives -5.
    out.h = position.i - n;
    out.k = position.j - n;
    out.l = position.m - n;
    out.spot = result.diff_spot_all[row];
    // The bound is tested first: once the last allowed point is matched, next_allowed equals the
    // size and there is no element to compare.
    out.allowed = next_allowed < result.indices.size() && result.indices[next_allowed] == position;
    if (out.allowed) {
      ++next_allowed;
    }
    if (spacing == Row_Spacing::computed) {
      out.d_nm = plane_spacing(computation.geometry, static_cast<int>(out.h),
                               static_cast<int>(out.k), static_cast<int>(out.l));
    }
    rows.push_back(out);
  }
  // Rows already in the vector are kept, so this count, not rows.size(), tells how many belong to
  // this pattern.
  return result.indices_all.size();
}

// Starting from an empty vector makes row i describe indices_all[i], which the writers rely on
// when they use i for the annotation and the dynamical pass.
std::vector<Spot_Row> spot_rows(const Pattern_Computation& computation) {
  std::vector<Spot_Row> rows;
  rows.reserve(computation.result.indices_all.size());
  append_spot_rows(computation, Row_Spacing::computed, rows);
  return rows;
}

void write_pattern_json(std::ostream& out, const Parameter_State& state,
                        const Pattern_Computation& computation, const Figure& figure,
                        const Figure_Switches& switches, const Crystal_Structure* structure,
                        const Pattern_Annotation* annotation, const Dynamical_Pass* dynamical,
                        const Reflection_Strength& kikuchi_strength,
                        const std::vector<Powder_Ring>* rings) {
  const Cell_Geometry& geometry = computation.geometry;
  const Diffraction_Result& result = computation.result;
  const bool four_indices = switches.four_index;

  out << "{\n";
  out << "  \"system\": " << json_string(state.Crystal_System) << ",\n";
  out << "  \"lattice\": " << json_string(state.Bravais_Lattice) << ",\n";
  if (structure) {
    write_structure_json(out, *structure);
  }
  // The call has to leave a finished member with its trailing comma, as write_structure_json does,
  // because wavelength_nm comes next.
  if (dynamical) {
    write_dynamical_json(out, *dynamical);
  }
  out << "  \"wavelength_nm\": " << json_number(geometry.wavelength) << ",\n";
  out << "  \"cell_volume_nm3\": " << json_number(geometry.cell_volume) << ",\n";
  out << "  \"rec_const_ave\": " << json_number(result.rec_const_ave) << ",\n";
  out << "  \"deviation_fraction\": " << json_number(state.spotD.value()) << ",\n";
  out << "  \"order\": " << whole_to_text(result.hkl_order) << ",\n";
  out << "  \"range_mm\": ";
  if (figure.range) {
    out << "[" << json_number(figure.range->lo) << ", " << json_number(figure.range->hi) << "]";
  } else {
    out << "null";
  }
  out << ",\n";
  out << "  \"label_offset_mm\": " << json_number(label_offset(result, state)) << ",\n";
  const Crystal_Tilt tilt{state.tilt_x_deg, state.tilt_y_deg};
  // An untilted crystal writes no tilt_deg, but its tilt is still passed on to the Kikuchi lines.
  if (is_tilted(tilt)) {
    out << "  \"tilt_deg\": [" << json_number(tilt.x_deg) << ", " << json_number(tilt.y_deg)
        << "],\n";
  }
  if (switches.kikuchi) {
    write_kikuchi_json(out, geometry, tilt, state, figure, kikuchi_strength);
  }
  // The pointer decides here, not switches.rings: null leaves the member out, while an empty list
  // still writes it.
  if (rings) {
    write_rings_json(out, *rings, state, four_indices);
  }
  out << "  \"spots\": [";
  const std::vector<Spot_Row> rows = spot_rows(computation);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Spot_Row& row = rows[i];
    out << (i == 0 ? "\n" : ",\n");
    out << "    {\"h\": " << whole_to_text(row.h) << ", \"k\": " << whole_to_text(row.k)
        << ", \"l\": " << whole_to_text(row.l) << ", \"x_mm\": " << json_number(row.spot.x)
        << ", \"y_mm\": " << json_number(row.spot.y)
        << ", \"weight\": " << json_number(row.spot.weight)
        << ", \"allowed\": " << bool_text(row.allowed) << ", \"d_nm\": " << json_number(row.d_nm)
        << ", \"label\": "
        << json_string(four_indices ? hkil_label(row.h, row.k, row.l)
                                    : hkl_label(row.h, row.k, row.l));
    // This block and the two after it start their fields with a comma, so they have to come after
    // the fixed fields.
    if (four_indices) {
      const Miller_Bravais_Index g = four_index(
          Miller_Index{static_cast<int>(row.h), static_cast<int>(row.k), static_cast<int>(row.l)});
      out << ", \"hkil\": [" << g.h << ", " << g.k << ", " << g.i << ", " << g.l << "]";
    }
    if (annotation) {
      write_annotation_json(out, *annotation, i);
    }
    if (dynamical) {
      write_dynamical_spot_json(out, *dynamical, i);
    }
    out << "}";
  }
  // JSON allows no comma after the last member, so a member added after spots would need one here.
  out << (rows.empty() ? "]\n" : "\n  ]\n");
  out << "}\n";
}

void write_pattern_csv(std::ostream& out, const Pattern_Computation& computation,
                       const Pattern_Annotation* annotation, const Dynamical_Pass* dynamical) {
  // Column names and values are written by separate code under the same two tests, annotation
  // first and dynamical second. A column added or moved here has to change in the same place in
  // the row below.
  out << "h,k,l,x_mm,y_mm,weight,allowed,d_nm"
      << (annotation ? ",f_abs,intensity,absence,double_diffraction" : "");
  if (dynamical) {
    write_dynamical_csv_header(out, *dynamical);
  }
  out << '\n';
  const std::vector<Spot_Row> rows = spot_rows(computation);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Spot_Row& row = rows[i];
    out << whole_to_text(row.h) << ',' << whole_to_text(row.k) << ',' << whole_to_text(row.l) << ','
        << csv_number(row.spot.x) << ',' << csv_number(row.spot.y) << ','
        << csv_number(row.spot.weight) << ',' << bool_text(row.allowed) << ','
        << csv_number(row.d_nm);
    // An allowed point leaves its absence field empty, so two commas meet between intensity and
    // double_diffraction and the later columns keep their places.
    if (annotation) {
      out << ',' << csv_number(annotation->f_abs[i]) << ',' << csv_number(annotation->intensity[i])
          << ',' << absence_text(annotation->absence[i]) << ','
          << bool_text(annotation->double_diffraction[i] != 0);
    }
    if (dynamical) {
      write_dynamical_csv_row(out, *dynamical, i);
    }
    out << '\n';
  }
}

}  // namespace orlenta
