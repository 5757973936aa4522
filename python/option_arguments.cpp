/*
 * Turns Python keyword arguments into the strings a command line would hold and lets the tool's
 * parser read them. parse_keywords lists the options already given, then the keywords, using a
 * bare name for a switch and name=text otherwise. option_text makes each text and works hand in
 * hand with joined, which calls it back for the items of a sequence.
 */
#include "python/option_arguments.h"

#include <algorithm>

namespace orlenta::python {

namespace py = pybind11;

namespace {

// Python counts str and bytes as sequences, so without the exclusions "abc" would become a,b,c.
bool is_sequence(py::handle value) {
  return py::isinstance<py::sequence>(value) && !py::isinstance<py::str>(value) &&
         !py::isinstance<py::bytes>(value);
}

// Inner sequences are joined by commas whatever the outer separator: [[1, 2], [3, 4]] with ';'
// gives 1,2;3,4.
std::string joined(py::handle sequence, char separator) {
  std::string text;
  bool first = true;
  for (const py::handle item : py::iter(sequence)) {
    if (!first) {
      text += separator;
    }
    first = false;
    text += is_sequence(item) ? joined(item, ',') : option_text(item);
  }
  return text;
}

// An option that takes no value: declared without a value name.
bool is_switch(const Cli_Program& program, std::string_view option) {
  for (const std::span<const Option_Row> group : program.option_groups) {
    for (const Option_Row& row : group) {
      if (row.name == option) {
        return row.value_name.empty();
      }
    }
  }
  // A name the program lacks counts as taking a value and goes on to the parser, which refuses it.
  return false;
}

}  // namespace

std::string option_text(py::handle value) {
  // A numpy scalar, np.bool_ or np.float64 say, as the Python value it holds.
  if (py::hasattr(value, "dtype") && py::hasattr(value, "item") && !is_sequence(value) &&
      py::getattr(value, "ndim", py::int_(0)).cast<int>() == 0) {
    return option_text(value.attr("item")());
  }
  if (py::isinstance<py::bool_>(value)) {
    return value.cast<bool>() ? "on" : "off";
  }
  if (is_sequence(value) || py::hasattr(value, "__array__")) {
    const py::object items = py::hasattr(value, "tolist")
                                 ? value.attr("tolist")()
                                 : py::reinterpret_borrow<py::object>(value);
    // For a zero-dimensional array tolist() gives a bare scalar, not a list.
    if (!is_sequence(items)) {
      return option_text(items);
    }
    const bool nested = std::any_of(py::iter(items), py::iterator::sentinel(),
                                    [](py::handle item) { return is_sequence(item); });
    return joined(items, nested ? ';' : ',');
  }
  if (py::isinstance<py::float_>(value)) {
    return py::repr(value).cast<std::string>();
  }
  return py::str(value).cast<std::string>();
}

Option_Values parse_keywords(const Cli_Program& program, const Option_Values& given,
                             const py::kwargs& keywords, std::span<const Option_Rename> renames) {
  std::vector<std::string> arguments;
  for (const auto& [option, text] : given) {
    arguments.push_back("--" + option + (is_switch(program, option) ? "" : "=" + text));
  }
  for (const auto& [key, value] : keywords) {
    if (value.is_none()) {
      continue;
    }
    std::string option = key.cast<std::string>();
    // Renaming comes before '_' turns into '-', because the table spells its keywords with
    // underscores, as in pixel_size_mm.
    for (const auto& [keyword, renamed] : renames) {
      if (option == keyword) {
        option = renamed;
      }
    }
    std::replace(option.begin(), option.end(), '_', '-');
    // True adds the bare name; false adds nothing, and leaves a switch already in `given` as it
    // was.
    if (is_switch(program, option)) {
      if (value.cast<bool>()) {
        arguments.push_back("--" + option);
      }
      continue;
    }
    arguments.push_back("--" + option + "=" + option_text(value));
  }
  const Cli_Request request = parse_cli_request(program, arguments);
  return request.given;
}

}  // namespace orlenta::python
