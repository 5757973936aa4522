/*
 * Streams the answer to a tilt query as one JSON object, target by target. The angles go through
 * json_number, so a non-finite one comes out as null and the object stays valid, while the indices
 * are written directly.
 */
#include "tools/tilt_report.h"

#include "crystal/four_index.h"
#include "tools/report_text.h"

namespace orlenta {
namespace {

void write_direction(std::ostream& out, const Zone_Axis& z) {
  out << '[' << z.u << ", " << z.v << ", " << z.w << ']';
}

void write_four_index(std::ostream& out, const Zone_Axis& z) {
  const Four_Index_Direction d = four_index(z);
  out << '[' << d.u << ", " << d.v << ", " << d.t << ", " << d.w << ']';
}

}  // namespace

void write_targets_json(std::ostream& out, std::span<const Tilt_Target> targets,
                        bool hexagonal_axes, std::string_view reason) {
  out << "{\n  \"targets\": [";
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Tilt_Target& target = targets[i];
    // The separator goes before each entry, so no comma trails the last one.
    out << (i == 0 ? "\n" : ",\n") << "    {\"zone\": ";
    write_direction(out, target.zone);
    out << ", \"family\": ";
    write_direction(out, target.family);
    if (hexagonal_axes) {
      out << ", \"zone_uvtw\": ";
      write_four_index(out, target.zone);
      out << ", \"family_uvtw\": ";
      write_four_index(out, target.family);
    }
    out << ", \"alpha_deg\": " << json_number(target.angles.alpha_deg)
        << ", \"beta_deg\": " << json_number(target.angles.beta_deg)
        << ", \"angle_deg\": " << json_number(target.angle_deg) << '}';
  }
  // An empty list closes on its opening line as [].
  out << (targets.empty() ? "]" : "\n  ]");
  // An empty reason adds no key at all, so the comma before it belongs to this branch.
  if (!reason.empty()) {
    out << ",\n  \"reason\": " << json_string(reason);
  }
  out << "\n}\n";
}

}  // namespace orlenta
