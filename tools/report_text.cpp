/*
 * Turns numbers and strings into text for the JSON and CSV writers, with a substitute for a
 * non-finite number so that the output still parses.
 */
#include "tools/report_text.h"

#include <cmath>
#include <cstdio>

#include "base/number_text.h"

namespace orlenta {

std::string json_number(double value) {
  return std::isfinite(value) ? double_to_text(value, Text_Form::Field) : "null";
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(ch));
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string csv_number(double value) {
  return std::isfinite(value) ? double_to_text(value, Text_Form::Field) : "";
}

}  // namespace orlenta
