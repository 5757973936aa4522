/*
 * Builds the display text of a reflection or a zone axis. Both public functions pick three or four
 * indices by the notation, join them with spaces and wrap them: round brackets for a reflection,
 * square for a zone.
 */
#include "indexing/index_text.h"

#include <initializer_list>

#include "crystal/four_index.h"

namespace orlenta {
namespace {

// The separator goes in only once `text` holds a number, so nothing leads or trails: 1, -1, 0
// gives "1 -1 0".
std::string joined(std::initializer_list<int> indices) {
  std::string text;
  for (const int index : indices) {
    if (!text.empty()) {
      text += ' ';
    }
    text += std::to_string(index);
  }
  return text;
}

// `inner` between two brackets, appended in place.
std::string enclosed(char open, const std::string& inner, char close) {
  std::string text(1, open);
  text += inner;
  text += close;
  return text;
}

}  // namespace

std::string index_text(const Miller_Index& g, Index_Notation notation) {
  if (notation == Index_Notation::four) {
    const Miller_Bravais_Index f = four_index(g);
    return enclosed('(', joined({f.h, f.k, f.i, f.l}), ')');
  }
  return enclosed('(', joined({g.h, g.k, g.l}), ')');
}

std::string zone_text(const Zone_Axis& z, Index_Notation notation) {
  if (notation == Index_Notation::four) {
    const Four_Index_Direction f = four_index(z);
    return enclosed('[', joined({f.u, f.v, f.t, f.w}), ']');
  }
  return enclosed('[', joined({z.u, z.v, z.w}), ']');
}

}  // namespace orlenta
