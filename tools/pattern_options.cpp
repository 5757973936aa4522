#include "tools/pattern_options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>
#include <span>

#include "control/number_text.h"
#include "control/text_to_number.h"

namespace orlenta {

namespace {

// The 6-inch figure at 1200 dpi is 7200 pixels wide, ~200 MB to paint.
constexpr Whole max_dpi = 1200;  // dots per inch

constexpr std::string_view usage =
    R"(Usage: orlenta-pattern [options]

Computes the electron diffraction spot pattern of a single crystal and prints it as JSON
(default) or CSV. Without options it computes the defaults: triclinic primitive,
a = b = c = 1 nm, alpha 60, beta 70, gamma 80 degrees, zone [1 1 1], 100 kV, 1 m, 10 %, order 5.

  --system NAME|1..7    triclinic, monoclinic, orthorhombic, square (tetragonal), trigonal,
                        hexagonal, cubic
  --lattice NAME|CODE   1..6, 8, or P, I, A, B, C, F, R (trigonal rhombohedral), H (trigonal
                        hexagonal setting), or the name ("face centered"); default: the first
                        lattice the system offers
  --a --b --c NM        lattice constants that the system leaves free (default 1)
  --alpha --beta --gamma DEG
                        angles that the system leaves free (default 60, 70, 80)
  --zone H,K,L          incident beam direction (default 1,1,1)
  --voltage KV          acceleration voltage (default 100)
  --camera M            camera constant (default 1)
  --deviation PERCENT   allowable deviation from the zero plane, 0..100 (default 10)
  --order N             highest diffraction order, 1..10 (default 5)
  --format json|csv     output format (default json)
  --output FILE         also save the figure as an image (.png, .jpg, .tif, .svg, .pdf, ...)
  --dpi N               resolution of the image, 1..1200 (default 400)
  --labels on|off       Miller-index labels in the image (default on)
  --grid on|off         grid lines in the image (default on)
  --extinct on|off      extinct spots in grey in the image (default on)
  --help                show this text

Exit status: 0 on success, 2 for an invalid option or value, or an image that cannot be written.
)";

// The options that set parameters of the state; any of them means a run through acceptance.
constexpr std::array<std::string_view, 13> parameter_options{
    "system", "lattice", "a",       "b",      "c",         "alpha", "beta",
    "gamma",  "zone",    "voltage", "camera", "deviation", "order",
};

constexpr std::array<std::string_view, 6> output_options{
    "format", "output", "dpi", "labels", "grid", "extinct",
};

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return out;
}

Whole parse_switch(const Option_Values& given, std::string_view option) {
  const std::string* text = find_option(given, option);
  if (!text) {
    return 1;
  }
  const std::string value = lower_case(*text);
  if (value == "on") {
    return 1;
  }
  if (value == "off") {
    return 0;
  }
  throw Cli_Error(option_error(option, *text, "expected on or off"));
}

}  // namespace

std::string option_error(std::string_view option, std::string_view value, std::string_view rule) {
  return "--" + std::string(option) + " " + quoted(value) + ": " + std::string(rule);
}

std::string default_option_error(std::string_view option, std::string_view value,
                                 std::string_view rule) {
  return "--" + std::string(option) + " (default " + quoted(value) + "): " + std::string(rule);
}

const std::string* find_option(const Option_Values& given, std::string_view option) {
  const auto it = given.find(option);
  return it == given.end() ? nullptr : &it->second;
}

bool has_parameter_option(const Option_Values& given) {
  return std::any_of(
      parameter_options.begin(), parameter_options.end(),
      [&](std::string_view option) { return find_option(given, option) != nullptr; });
}

Pattern_Request parse_request(const std::vector<std::string>& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const auto options : {std::span<const std::string_view>(parameter_options),
                             std::span<const std::string_view>(output_options)}) {
    for (const std::string_view option : options) {
      // Every option but --help takes a value; the usage text documents them.
      parser.addOption(QCommandLineOption(QString::fromUtf8(option), QString(), "value"));
    }
  }
  parser.addOption(QCommandLineOption(QStringList{"h", "help"}, "show the usage"));

  QStringList list{QString::fromUtf8(program_name)};
  for (const std::string& argument : arguments) {
    list.append(QString::fromStdString(argument));
  }
  if (!parser.parse(list)) {
    throw Cli_Error(parser.errorText().toStdString());
  }
  if (!parser.positionalArguments().isEmpty()) {
    throw Cli_Error("unexpected argument " +
                    quoted(parser.positionalArguments().constFirst().toStdString()));
  }

  Pattern_Request request;
  request.help = parser.isSet("help");
  const auto collect = [&](std::string_view option) {
    const QString name = QString::fromUtf8(option);
    const QStringList values = parser.values(name);
    if (values.size() > 1) {
      throw Cli_Error("--" + std::string(option) + " is given more than once");
    }
    if (!values.isEmpty()) {
      request.given.emplace(std::string(option), values.constFirst().toStdString());
    }
  };
  std::for_each(parameter_options.begin(), parameter_options.end(), collect);
  std::for_each(output_options.begin(), output_options.end(), collect);
  return request;
}

std::string_view usage_text() {
  return usage;
}

Output_Settings parse_output_settings(const Option_Values& given) {
  Output_Settings settings;
  if (const std::string* text = find_option(given, "format")) {
    const std::string value = lower_case(*text);
    if (value == "json") {
      settings.format = Output_Format::json;
    } else if (value == "csv") {
      settings.format = Output_Format::csv;
    } else {
      throw Cli_Error(option_error("format", *text, "expected json or csv"));
    }
  }
  if (const std::string* text = find_option(given, "output")) {
    if (text->empty()) {
      throw Cli_Error(option_error("output", *text, "expected a file name"));
    }
    settings.image_path = *text;
  }
  if (const std::string* text = find_option(given, "dpi")) {
    const Whole_Conversion dpi = convert_whole(*text);
    if (dpi.status != Conversion_Status::Converted || dpi.value < 1 || dpi.value > max_dpi) {
      throw Cli_Error(option_error("dpi", *text,
                                   "expected a whole number from 1 to " + whole_to_text(max_dpi)));
    }
    settings.dpi = dpi.value;
  }
  settings.midx = parse_switch(given, "labels");
  settings.gl = parse_switch(given, "grid");
  settings.extinct = parse_switch(given, "extinct");
  return settings;
}

}  // namespace orlenta
