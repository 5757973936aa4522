#include "pattern_cli.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "compute_pattern.h"
#include "lattice_choice.h"
#include "name_setting.h"
#include "number_text.h"
#include "parameter_acceptance.h"
#include "parameter_state.h"
#include "pattern_figure.h"
#include "pattern_report.h"
#include "save_figure.h"
#include "text_to_number.h"

namespace orlenta {

namespace {

constexpr std::string_view program_name = "orlenta-pattern";
constexpr int error_status = 2;
constexpr Whole default_dpi = 400;
constexpr Whole max_dpi = 1200;  // the 6-inch figure at 1200 dpi is 7200 pixels wide, ~200 MB to paint

constexpr std::string_view usage_text =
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

// An invalid command line or an image that cannot be written; the text is the whole message.
class Cli_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options that set parameters of the state; any of them means a run through acceptance.
constexpr std::array<std::string_view, 13> parameter_options{
    "system", "lattice", "a",       "b",      "c",         "alpha", "beta",
    "gamma",  "zone",    "voltage", "camera", "deviation", "order",
};

constexpr std::array<std::string_view, 6> output_options{
    "format", "output", "dpi", "labels", "grid", "extinct",
};

// Option values as given, by option name.
using Given = std::map<std::string, std::string, std::less<>>;

struct Request {
  bool help = false;
  Given given;
};

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string option_error(std::string_view option, std::string_view value, std::string_view rule) {
  return "--" + std::string(option) + " " + quoted(value) + ": " + std::string(rule);
}

const std::string* find(const Given& given, std::string_view option) {
  const auto it = given.find(option);
  return it == given.end() ? nullptr : &it->second;
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return out;
}

Request parse_request(const std::vector<std::string>& arguments) {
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

  Request request;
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

enum class Format { json, csv };

struct Output_Settings {
  Format format = Format::json;
  std::optional<std::string> image_path;
  Whole dpi = default_dpi;
  Whole midx = 1;
  Whole gl = 1;
  Whole extinct = 1;
};

Whole parse_switch(const Given& given, std::string_view option) {
  const std::string* text = find(given, option);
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

Output_Settings parse_output_settings(const Given& given) {
  Output_Settings settings;
  if (const std::string* text = find(given, "format")) {
    const std::string value = lower_case(*text);
    if (value == "json") {
      settings.format = Format::json;
    } else if (value == "csv") {
      settings.format = Format::csv;
    } else {
      throw Cli_Error(option_error("format", *text, "expected json or csv"));
    }
  }
  if (const std::string* text = find(given, "output")) {
    if (text->empty()) {
      throw Cli_Error(option_error("output", *text, "expected a file name"));
    }
    settings.image_path = *text;
  }
  if (const std::string* text = find(given, "dpi")) {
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

struct Codes {
  Whole system_no = 1;
  Whole bravais = 1;
};

std::string system_label(Whole system_no) {
  return std::string(*system_name(system_no));
}

Codes parse_codes(const Given& given, const Parameter_State& defaults) {
  Codes codes{defaults.System_No, defaults.bravais};
  const std::string* system_text = find(given, "system");
  if (system_text) {
    const auto system_no = parse_system(*system_text);
    if (!system_no) {
      throw Cli_Error(option_error(
          "system", *system_text,
          "not a lattice system (1..7, or triclinic, monoclinic, orthorhombic, square or "
          "tetragonal, trigonal, hexagonal, cubic)"));
    }
    codes.system_no = *system_no;
    codes.bravais = offered_lattices(codes.system_no).front();
  }
  const std::string* lattice_text = find(given, "lattice");
  if (!lattice_text) {
    return codes;
  }
  const auto lattice = parse_lattice(*lattice_text);
  if (!lattice) {
    throw Cli_Error(option_error(
        "lattice", *lattice_text,
        "not a lattice (1..6, 8, a letter P, I, A, B, C, F, R, H, or a lattice name)"));
  }
  const auto offered = offered_lattices(codes.system_no);
  const bool is_offered = std::find(offered.begin(), offered.end(), lattice->code) != offered.end();
  constexpr Whole trigonal = 5;
  if (!is_offered || (lattice->rhombohedral && codes.system_no != trigonal)) {
    throw Cli_Error(option_error("lattice", *lattice_text,
                                 "not offered by the " + system_label(codes.system_no) +
                                     " system, which offers " +
                                     offered_lattices_text(codes.system_no)));
  }
  codes.bravais = lattice->code;
  return codes;
}

struct Entry_Option {
  Entry entry;
  std::string_view option;
};

constexpr std::array<Entry_Option, 13> entry_options{{
    {Entry::a, "a"},
    {Entry::b, "b"},
    {Entry::c, "c"},
    {Entry::alpha, "alpha"},
    {Entry::beta, "beta"},
    {Entry::gamma, "gamma"},
    {Entry::incident_h, "zone"},
    {Entry::incident_k, "zone"},
    {Entry::incident_l, "zone"},
    {Entry::accvolt, "voltage"},
    {Entry::cameraC, "camera"},
    {Entry::spotD, "deviation"},
    {Entry::order, "order"},
}};

// The lattice constants a..gamma lead the table.
constexpr auto constant_options = std::span<const Entry_Option>(entry_options).first<6>();

std::string_view option_of(Entry entry) {
  for (const auto& row : entry_options) {
    if (row.entry == entry) {
      return row.option;
    }
  }
  return {};
}

// The text of a field's default value, as an entry pre-filled with it would show.
std::string default_text(const Parameter_State& defaults, Entry entry) {
  switch (entry) {
    case Entry::a:
      return field_text(defaults.a);
    case Entry::b:
      return field_text(defaults.b);
    case Entry::c:
      return field_text(defaults.c);
    case Entry::alpha:
      return field_text(defaults.alpha);
    case Entry::beta:
      return field_text(defaults.beta);
    case Entry::gamma:
      return field_text(defaults.gamma);
    case Entry::incident_h:
      return field_text(defaults.incident_h);
    case Entry::incident_k:
      return field_text(defaults.incident_k);
    case Entry::incident_l:
      return field_text(defaults.incident_l);
    case Entry::accvolt:
      return field_text(defaults.accvolt);
    case Entry::cameraC:
      return field_text(defaults.cameraC);
    case Entry::spotD:
      return field_text(defaults.spotD);
    case Entry::order:
      return field_text(defaults.hkl_order);
  }
  return {};
}

// What each entry of the form would hold: the option's text, or the default value's text.
using Entry_Texts = std::map<Entry, std::string>;

Entry_Texts entry_texts(const Given& given, const Parameter_State& defaults) {
  Entry_Texts texts;
  for (const auto& row : entry_options) {
    texts[row.entry] = default_text(defaults, row.entry);
  }
  for (const auto& row : entry_options) {
    const std::string* text = find(given, row.option);
    if (text && row.option != "zone") {
      texts[row.entry] = *text;
    }
  }
  if (const std::string* zone = find(given, "zone")) {
    std::vector<std::string> pieces(1);
    for (const char ch : *zone) {
      if (ch == ',') {
        pieces.emplace_back();
      } else {
        pieces.back() += ch;
      }
    }
    if (pieces.size() != 3) {
      throw Cli_Error(
          option_error("zone", *zone, "expected three whole numbers H,K,L separated by commas"));
    }
    texts[Entry::incident_h] = pieces[0];
    texts[Entry::incident_k] = pieces[1];
    texts[Entry::incident_l] = pieces[2];
  }
  return texts;
}

bool is_angle(Entry constant) {
  return constant == Entry::alpha || constant == Entry::beta || constant == Entry::gamma;
}

// A lattice constant given as an option must be one that RUN reads for these codes. The
// acceptance itself tells which it reads: a trial run on a scratch state with the default texts
// records the entries it asks for. Of the others, a fixed one comes out as a whole number
// (90, 120), a tied one as a copy of a or alpha.
void refuse_fixed_constants(const Given& given, const Codes& codes,
                            const Parameter_State& defaults) {
  Parameter_State scratch = defaults;
  scratch.System_No = codes.system_no;
  scratch.bravais = codes.bravais;
  std::vector<Entry> read;
  accept_lattice_constants(scratch, [&](Entry entry) -> std::optional<std::string> {
    read.push_back(entry);
    return default_text(defaults, entry);
  });

  std::string lattice = system_label(codes.system_no) + " system";
  if (offered_lattices(codes.system_no).size() > 1) {
    lattice += " (" + std::string(*lattice_name(codes.bravais)) + ")";
  }
  for (const auto& row : constant_options) {
    const std::string* text = find(given, row.option);
    if (!text || std::find(read.begin(), read.end(), row.entry) != read.end()) {
      continue;
    }
    const Number& value = lattice_constant(scratch, row.entry);
    const std::string name(row.option);
    std::string rule;
    if (value.is_whole()) {
      rule = "the " + lattice + " fixes " + name + " at " + field_text(value) +
             (is_angle(row.entry) ? " degrees" : " nm");
    } else {
      rule = "the " + lattice + " ties " + name + " to " + (is_angle(row.entry) ? "alpha" : "a");
    }
    throw Cli_Error(option_error(row.option, *text, rule));
  }
}

std::string outcome_message(const Acceptance_Outcome& outcome, const Given& given,
                            const Entry_Texts& texts) {
  const std::string rule = outcome.reason.empty() ? "out of range" : outcome.reason;
  if (!outcome.entry) {
    return rule;
  }
  const std::string_view option = option_of(*outcome.entry);
  if (const std::string* text = find(given, option)) {
    return option_error(option, *text, rule);
  }
  std::string value = texts.at(*outcome.entry);
  if (option == "zone") {
    value = texts.at(Entry::incident_h) + "," + texts.at(Entry::incident_k) + "," +
            texts.at(Entry::incident_l);
  }
  return "--" + std::string(option) + " (default " + quoted(value) + "): " + rule;
}

bool has_parameter_option(const Given& given) {
  return std::any_of(parameter_options.begin(), parameter_options.end(),
                     [&](std::string_view option) { return find(given, option) != nullptr; });
}

// The state as RUN would leave it: codes from the options, every value the system reads taken as
// text through the acceptance. Without any parameter option the defaults stand as they are, the
// state the desktop program computes when its input window is closed at once.
Parameter_State build_state(const Given& given) {
  const Parameter_State defaults;
  Parameter_State state = defaults;
  if (!has_parameter_option(given)) {
    return state;
  }
  const Codes codes = parse_codes(given, defaults);
  state.System_No = codes.system_no;
  state.bravais = codes.bravais;
  refuse_fixed_constants(given, codes, defaults);
  const Entry_Texts texts = entry_texts(given, defaults);
  const Acceptance_Outcome outcome = accept_parameters(
      state, [&](Entry entry) -> std::optional<std::string> { return texts.at(entry); });
  if (outcome.kind != Acceptance_Outcome::Kind::Accepted) {
    throw Cli_Error(outcome_message(outcome, given, texts));
  }
  return state;
}

// Rendering needs a QGuiApplication (fonts, image writers). The tool never needs a display, so
// it runs on the offscreen platform unless the caller chose one.
std::unique_ptr<QGuiApplication> gui_application() {
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (qobject_cast<QGuiApplication*>(existing) == nullptr) {
      throw Cli_Error("images need a GUI application, and a non-GUI one is already running");
    }
    return nullptr;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static int argc = 1;
  static char name[] = "orlenta-pattern";
  static char* argv[] = {name, nullptr};
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  // The application takes the user's locale; numbers stay in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  return app;
}

void write_image(const Figure& figure, const std::string& path, Whole dpi) {
  const std::unique_ptr<QGuiApplication> app = gui_application();
  const Save_Outcome saved =
      save_figure(figure, QString::fromStdString(path), static_cast<double>(dpi));
  if (!saved.ok) {
    throw Cli_Error(saved.error.toStdString());
  }
}

}  // namespace

int run_pattern_cli(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
  try {
    const Request request = parse_request(arguments);
    if (request.help) {
      out << usage_text;
      return 0;
    }
    const Output_Settings settings = parse_output_settings(request.given);
    Parameter_State state = build_state(request.given);
    state.midx = settings.midx;
    state.gl = settings.gl;
    state.extinct = settings.extinct;

    set_names(state);
    const Pattern_Computation computation = compute_pattern(state);
    if (!computation.result.failure.empty()) {
      throw Cli_Error("no pattern: " + computation.result.failure);
    }
    const Figure figure = build_pattern_figure(computation.result, state);

    std::ostringstream text;
    if (settings.format == Format::csv) {
      write_pattern_csv(text, computation);
    } else {
      write_pattern_json(text, state, computation, figure);
    }
    if (settings.image_path) {
      write_image(figure, *settings.image_path, settings.dpi);
    }
    out << text.str();
    return 0;
  } catch (const Cli_Error& error) {
    err << program_name << ": " << error.what() << '\n';
    return error_status;
  }
}

}  // namespace orlenta
