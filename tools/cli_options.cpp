/*
 * Turns a tool's declared option rows into a Qt command-line parser and its arguments into a
 * Cli_Request, and generates the help and version texts. Bad input is thrown as Cli_Error, with
 * the message built where the rule is broken. A body run through run_at_boundary has such errors
 * turned into one line on the error stream and a status. Output is confirmed separately by
 * finish_output, which belongs after the last write.
 */
#include "tools/cli_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "base/version.h"

namespace orlenta {

namespace {

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString q_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string quoted(std::string_view text) {
  std::string result(1, '\'');
  result += text;
  result += '\'';
  return result;
}

// The parser of a program's options, with the generated --help and --version.
struct Option_Parser {
  // Must stay declared before the two options: members are initialised in this order, and both
  // options are made by calls on the parser.
  QCommandLineParser parser;
  QCommandLineOption help_option;
  QCommandLineOption version_option;

  explicit Option_Parser(const Cli_Program& program)
      : help_option(parser.addHelpOption()), version_option(parser.addVersionOption()) {
    // With this mode "-alpha 60" is read like "--alpha 60" rather than as a run of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(q_text(program.description));
    for (const auto& group : program.option_groups) {
      for (const Option_Row& row : group) {
        parser.addOption(
            row.value_name.empty()
                ? QCommandLineOption(q_text(row.name), q_text(row.help))
                : QCommandLineOption(q_text(row.name), q_text(row.help), q_text(row.value_name)));
      }
    }
  }
};

}  // namespace

std::string option_error(std::string_view option, std::string_view value, std::string_view rule) {
  return "--" + std::string(option) + " " + quoted(value) + ": " + std::string(rule);
}

std::string default_option_error(std::string_view option, std::string_view value,
                                 std::string_view rule) {
  return "--" + std::string(option) + " (default " + quoted(value) + "): " + std::string(rule);
}

const std::string* find_option(const Option_Values& given, std::string_view option) {
  // The map's std::less<> lets it search by string_view without building a string. The returned
  // pointer refers into the map and lasts only as long as that entry.
  const auto it = given.find(option);
  return it == given.end() ? nullptr : &it->second;
}

std::string given_options_text(const Option_Values& given,
                               std::span<const std::string_view> options) {
  std::string text;
  for (const std::string_view option : options) {
    if (const std::string* value = find_option(given, option)) {
      text += (text.empty() ? "--" : ", --") + std::string(option) + " " + quoted(*value);
    }
  }
  return text;
}

// Errors come before any request is returned, so "--help" together with an unknown option throws
// instead of asking for help. Values are then collected by walking the program's own rows, not the
// order of the arguments.
Cli_Request parse_cli_request(const Cli_Program& program, const std::vector<std::string>& arguments,
                              std::span<const std::string_view> repeatable) {
  Option_Parser options(program);
  QCommandLineParser& parser = options.parser;
  // The parser skips the first entry as the program name; without it the first real argument would
  // be lost.
  QStringList list{q_text(program.name)};
  for (const std::string& argument : arguments) {
    list.append(QString::fromStdString(argument));
  }
  // parse() reports failure to the caller, whereas process() would print the message and end the
  // process itself.
  if (!parser.parse(list)) {
    throw Cli_Error(parser.errorText().toStdString());
  }
  if (!parser.positionalArguments().isEmpty()) {
    throw Cli_Error("unexpected argument " +
                    quoted(parser.positionalArguments().constFirst().toStdString()));
  }

  Cli_Request request;
  // Qt's addHelpOption also registers "help-all", which has no option object here and is looked up
  // by name.
  request.help = parser.isSet(options.help_option) || parser.isSet(QStringLiteral("help-all"));
  request.version = parser.isSet(options.version_option);
  for (const auto& group : program.option_groups) {
    for (const Option_Row& row : group) {
      // A switch without a value (an empty value name) is given as an empty text.
      if (row.value_name.empty()) {
        if (parser.isSet(q_text(row.name))) {
          request.given.emplace(std::string(row.name), std::string());
        }
        // Leaving here skips the repeat check, so a switch given twice counts as given once.
        continue;
      }
      const QStringList values = parser.values(q_text(row.name));
      if (std::find(repeatable.begin(), repeatable.end(), row.name) != repeatable.end()) {
        for (const QString& value : values) {
          // For a repeatable x, "--x 1 --x 2" stores both "1" and "2" here, and the code below
          // also stores "1" in given.
          request.repeated[std::string(row.name)].push_back(value.toStdString());
        }
      } else if (values.size() > 1) {
        throw Cli_Error("--" + std::string(row.name) + " is given more than once");
      }
      if (!values.isEmpty()) {
        request.given.emplace(std::string(row.name), values.constFirst().toStdString());
      }
    }
  }
  return request;
}

std::string cli_usage_text(const Cli_Program& program) {
  Option_Parser options(program);
  // The parser names the running program, or none when there is no application object; the
  // usage names the tool whatever runs it.
  QString text = options.parser.helpText();
  // Finds the second space, where the program name ends. In "Usage: tool [options]" the spaces are
  // at 6 and 11, so characters 0 to 10 are replaced and " [options]" stays.
  const qsizetype first_space = text.indexOf(u' ', text.indexOf(u' ') + 1);
  const QString usage = QStringLiteral("Usage: ") + q_text(program.name);
  if (text.startsWith(QStringLiteral("Usage: ")) && first_space > 0) {
    text.replace(0, first_space, usage);
  }
  return text.toStdString();
}

std::string cli_version_text(std::string_view program_name) {
  return std::string(program_name) + " " + std::string(program_version) + "\n";
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return out;
}

bool parse_switch(const Option_Values& given, std::string_view option, bool fallback) {
  const std::string* text = find_option(given, option);
  if (!text) {
    return fallback;
  }
  const std::string value = lower_case(*text);
  if (value == "on") {
    return true;
  }
  if (value == "off") {
    return false;
  }
  // The message quotes the text as typed, not its lower-case form: "Yes" is reported as 'Yes'.
  throw Cli_Error(option_error(option, *text, "expected on or off"));
}

std::vector<std::string> split_list(std::string_view text, char separator) {
  // Starting with one empty piece means an empty text gives one empty piece, and "a," gives "a"
  // and "".
  std::vector<std::string> pieces(1);
  for (const char ch : text) {
    if (ch == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += ch;
    }
  }
  return pieces;
}

int run_at_boundary(std::string_view program, std::ostream& err, const std::function<int()>& body) {
  std::string message;
  try {
    return body();
  } catch (const Cli_Error& error) {
    message = error.what();
  } catch (const std::bad_alloc&) {
    message = "out of memory: the request needs more memory than the system gives";
  } catch (const std::exception& error) {
    message = std::string("unexpected failure: ") + error.what();
  }
  err << program << ": " << message << '\n';
  return cli_error_status;
}

int run_tool_main(int argc, char** argv, Tool_Function tool) {
  // With the signal ignored, a write past the size limit fails with an error instead, which leaves
  // the stream in a failed state that finish_output can see.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return tool(arguments, std::cout, std::cerr);
}

int finish_output(std::ostream& out) {
  out.flush();
  // A stream's failed state persists until cleared, so this test also catches a write that failed
  // earlier, not just the flush.
  if (!out) {
    throw Cli_Error(
        "the output could not be written in full (is the disk full or the pipe "
        "closed?)");
  }
  return 0;
}

}  // namespace orlenta
