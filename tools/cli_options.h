// Command-line options of the tools: declaring, parsing, --help and --version, errors.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta {

// An invalid command line or an output that cannot be written; the text is the whole message.
class Cli_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The exit status of a tool for any error.
inline constexpr int cli_error_status = 2;

// "--option 'value': rule", for a value given to an option that breaks the rule.
std::string option_error(std::string_view option, std::string_view value, std::string_view rule);

// "--option (default 'value'): rule", for a default value that breaks the rule.
std::string default_option_error(std::string_view option, std::string_view value,
                                 std::string_view rule);

// Option values as given, by option name without the dashes.
using Option_Values = std::map<std::string, std::string, std::less<>>;

// The value given to `option`, or null when it is not given.
const std::string* find_option(const Option_Values& given, std::string_view option);

// "--a '1', --b '2'": those of `options` that are given, with their values, in the order
// listed; empty when none is.
std::string given_options_text(const Option_Values& given,
                               std::span<const std::string_view> options);

// One option, declared once with its help; one without a value name is a switch that takes
// no value.
struct Option_Row {
  std::string_view name;
  std::string_view value_name;
  std::string_view help;
};

// The crystal and the camera, as every tool that works on a crystal takes them: typed, or a
// structure from a CIF.
inline constexpr std::array<Option_Row, 12> crystal_option_rows{{
    {"system", "NAME|1..7",
     "triclinic, monoclinic, orthorhombic, square (tetragonal), trigonal, hexagonal, cubic"},
    {"lattice", "NAME|CODE",
     "1..6, 8, or P, I, A, B, C, F, R (trigonal rhombohedral), H (trigonal hexagonal setting), "
     "or the name (\"face centered\"); default: the first lattice the system offers"},
    {"a", "NM", "lattice constant a, if the system leaves it free (default 1)"},
    {"b", "NM", "lattice constant b, if the system leaves it free (default 1)"},
    {"c", "NM", "lattice constant c, if the system leaves it free (default 1)"},
    {"alpha", "DEG", "angle alpha, if the system leaves it free (default 60)"},
    {"beta", "DEG", "angle beta, if the system leaves it free (default 70)"},
    {"gamma", "DEG", "angle gamma, if the system leaves it free (default 80)"},
    {"voltage", "KV", "acceleration voltage (default 100)"},
    {"camera", "M", "camera constant (default 1)"},
    {"cif", "FILE",
     "crystal structure from a CIF: sets system, lattice and cell (a constant the system leaves "
     "free may still be given); adds kinematic intensities and space-group absences"},
    {"block", "NAME", "data block of the --cif file (default: the first with a structure)"},
}};

// A command-line program: its name, what --help says before the options, and its options in
// the order --help lists them.
struct Cli_Program {
  std::string_view name;
  std::string_view description;
  std::vector<std::span<const Option_Row>> option_groups;
};

struct Cli_Request {
  bool help = false;
  bool version = false;
  Option_Values given;  // a repeatable option's first value
  // Every value of each repeatable option given, in the order given.
  std::map<std::string, std::vector<std::string>, std::less<>> repeated;
};

// The options of the command-line arguments after the program name. Throws Cli_Error for an
// unknown option, a missing value, a repeated option that is not repeatable or a positional
// argument. The options named in `repeatable` may be given more than once.
Cli_Request parse_cli_request(const Cli_Program& program, const std::vector<std::string>& arguments,
                              std::span<const std::string_view> repeatable = {});

// The usage text that --help prints, generated from the options.
std::string cli_usage_text(const Cli_Program& program);

// What --version prints: the program name and the project version, one line.
std::string cli_version_text(std::string_view program_name);

std::string lower_case(std::string_view text);

// An on|off option in any case; `fallback` when it is not given. Throws Cli_Error otherwise.
bool parse_switch(const Option_Values& given, std::string_view option, bool fallback);

// The pieces of a list separated by `separator`: "1,,2" gives "1", "", "2".
std::vector<std::string> split_list(std::string_view text, char separator);

// Runs a tool's `body` and returns its status; every failure that leaves it, an invalid
// command line, a shortage of memory or any other exception, becomes one line on `err`
// naming `program`, and status 2.
int run_at_boundary(std::string_view program, std::ostream& err, const std::function<int()>& body);

// A tool as its main function runs it: the arguments after the program name, both streams.
using Tool_Function = int (*)(const std::vector<std::string>& arguments, std::ostream& out,
                              std::ostream& err);

// The main function of a tool: a write past the file-size limit fails and is reported
// instead of ending the process with a signal.
int run_tool_main(int argc, char** argv, Tool_Function tool);

// Flushes the output: a full disk or a closed pipe shows only then. Throws Cli_Error unless
// every byte has gone out; returns 0, the status of a successful run.
int finish_output(std::ostream& out);

}  // namespace orlenta
