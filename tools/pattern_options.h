#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "control/number.h"
#include "display/pattern_figure.h"

namespace orlenta {

inline constexpr std::string_view program_name = "orlenta-pattern";

// An invalid command line or an image that cannot be written; the text is the whole message.
class Cli_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "--option 'value': rule", for a value given to an option that breaks the rule.
std::string option_error(std::string_view option, std::string_view value, std::string_view rule);

// "--option (default 'value'): rule", for a default value that breaks the rule.
std::string default_option_error(std::string_view option, std::string_view value,
                                 std::string_view rule);

// Option values as given, by option name without the dashes.
using Option_Values = std::map<std::string, std::string, std::less<>>;

// The value given to `option`, or null when it is not given.
const std::string* find_option(const Option_Values& given, std::string_view option);

// Whether any option that sets a parameter of the state is given.
bool has_parameter_option(const Option_Values& given);

struct Pattern_Request {
  bool help = false;
  bool version = false;
  Option_Values given;
};

// The options of the command-line arguments after the program name, each declared once with its
// help. Throws Cli_Error for an unknown option, a missing value, a repeated option or a
// positional argument.
Pattern_Request parse_request(const std::vector<std::string>& arguments);

// The usage text that --help prints, generated from the options.
std::string usage_text();

// What --version prints: the program name and the project version, one line.
std::string version_text();

enum class Output_Format { json, csv };

struct Output_Settings {
  Output_Format format = Output_Format::json;
  std::optional<std::string> image_path;
  Whole dpi = static_cast<Whole>(saved_dots_per_inch);  // dots per inch of the image
  Figure_Switches switches;
};

// The output options checked; throws Cli_Error for a value an option does not take.
Output_Settings parse_output_settings(const Option_Values& given);

}  // namespace orlenta
