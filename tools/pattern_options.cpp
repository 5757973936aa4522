#include "tools/pattern_options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>

#include "control/number_text.h"
#include "control/text_to_number.h"
#include "control/version.h"

namespace orlenta {

namespace {

// The 6-inch figure at 1200 dpi is 7200 pixels wide, ~200 MB to paint.
constexpr Whole max_dpi = 1200;  // dots per inch

constexpr std::string_view description =
    R"(Computes the electron diffraction spot pattern of a single crystal and prints it as JSON
(default) or CSV. Without options it computes the defaults: triclinic primitive,
a = b = c = 1 nm, alpha 60, beta 70, gamma 80 degrees, zone [1 1 1], 100 kV, 1 m, 10 %, order 5.

Exit status: 0 on success, 2 for an invalid option or value, an image that cannot be written,
or an output that cannot be written.)";

enum class Option_Kind { parameter, output };

struct Option_Row {
  std::string_view name;
  std::string_view value_name;
  std::string_view help;
  Option_Kind kind;
};

// Every option but --help and --version, each declared once with its help. Any parameter
// option means a run through acceptance.
constexpr std::array<Option_Row, 21> option_rows{{
    {"system", "NAME|1..7",
     "triclinic, monoclinic, orthorhombic, square (tetragonal), trigonal, hexagonal, cubic",
     Option_Kind::parameter},
    {"lattice", "NAME|CODE",
     "1..6, 8, or P, I, A, B, C, F, R (trigonal rhombohedral), H (trigonal hexagonal setting), "
     "or the name (\"face centered\"); default: the first lattice the system offers",
     Option_Kind::parameter},
    {"a", "NM", "lattice constant a, if the system leaves it free (default 1)",
     Option_Kind::parameter},
    {"b", "NM", "lattice constant b, if the system leaves it free (default 1)",
     Option_Kind::parameter},
    {"c", "NM", "lattice constant c, if the system leaves it free (default 1)",
     Option_Kind::parameter},
    {"alpha", "DEG", "angle alpha, if the system leaves it free (default 60)",
     Option_Kind::parameter},
    {"beta", "DEG", "angle beta, if the system leaves it free (default 70)",
     Option_Kind::parameter},
    {"gamma", "DEG", "angle gamma, if the system leaves it free (default 80)",
     Option_Kind::parameter},
    {"zone", "H,K,L", "incident beam direction (default 1,1,1)", Option_Kind::parameter},
    {"voltage", "KV", "acceleration voltage (default 100)", Option_Kind::parameter},
    {"camera", "M", "camera constant (default 1)", Option_Kind::parameter},
    {"deviation", "PERCENT", "allowable deviation from the zero plane, 0..100 (default 10)",
     Option_Kind::parameter},
    {"order", "N", "highest diffraction order, 1..10 (default 5)", Option_Kind::parameter},
    {"cif", "FILE",
     "crystal structure from a CIF: sets system, lattice and cell (a constant the system leaves "
     "free may still be given); adds kinematic intensities and space-group absences",
     Option_Kind::parameter},
    {"block", "NAME", "data block of the --cif file (default: the first with a structure)",
     Option_Kind::parameter},
    {"format", "json|csv", "output format (default json)", Option_Kind::output},
    {"output", "FILE", "also save the figure as an image (.png, .jpg, .tif, .svg, .pdf, ...)",
     Option_Kind::output},
    {"dpi", "N", "resolution of the image, 1..1200 (default 400)", Option_Kind::output},
    {"labels", "on|off", "Miller-index labels in the image (default on)", Option_Kind::output},
    {"grid", "on|off", "grid lines in the image (default on)", Option_Kind::output},
    {"extinct", "on|off", "extinct spots in grey in the image (default on)", Option_Kind::output},
}};

QString q_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The parser of the tool's options, with the generated --help and --version.
struct Option_Parser {
  QCommandLineParser parser;
  QCommandLineOption help_option;
  QCommandLineOption version_option;

  Option_Parser() : help_option(parser.addHelpOption()), version_option(parser.addVersionOption()) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(q_text(description));
    for (const Option_Row& row : option_rows) {
      parser.addOption(
          QCommandLineOption(q_text(row.name), q_text(row.help), q_text(row.value_name)));
    }
  }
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

bool parse_switch(const Option_Values& given, std::string_view option) {
  const std::string* text = find_option(given, option);
  if (!text) {
    return true;
  }
  const std::string value = lower_case(*text);
  if (value == "on") {
    return true;
  }
  if (value == "off") {
    return false;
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
  return std::any_of(option_rows.begin(), option_rows.end(), [&](const Option_Row& row) {
    return row.kind == Option_Kind::parameter && find_option(given, row.name) != nullptr;
  });
}

Pattern_Request parse_request(const std::vector<std::string>& arguments) {
  Option_Parser options;
  QCommandLineParser& parser = options.parser;
  QStringList list{q_text(program_name)};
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
  request.help = parser.isSet(options.help_option) || parser.isSet(QStringLiteral("help-all"));
  request.version = parser.isSet(options.version_option);
  for (const Option_Row& row : option_rows) {
    const QStringList values = parser.values(q_text(row.name));
    if (values.size() > 1) {
      throw Cli_Error("--" + std::string(row.name) + " is given more than once");
    }
    if (!values.isEmpty()) {
      request.given.emplace(std::string(row.name), values.constFirst().toStdString());
    }
  }
  return request;
}

std::string usage_text() {
  Option_Parser options;
  // The parser names the running program, or none when there is no application object; the
  // usage names the tool whatever runs it.
  QString text = options.parser.helpText();
  const qsizetype first_space = text.indexOf(u' ', text.indexOf(u' ') + 1);
  const QString usage = QStringLiteral("Usage: ") + q_text(program_name);
  if (text.startsWith(QStringLiteral("Usage: ")) && first_space > 0) {
    text.replace(0, first_space, usage);
  }
  return text.toStdString();
}

std::string version_text() {
  return std::string(program_name) + " " + std::string(program_version) + "\n";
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
  settings.switches.labels = parse_switch(given, "labels");
  settings.switches.grid = parse_switch(given, "grid");
  settings.switches.extinct = parse_switch(given, "extinct");
  return settings;
}

}  // namespace orlenta
