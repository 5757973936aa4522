// Running a command-line tool in-process: its exit status, stdout and stderr.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/index_cli.h"
#include "tools/pattern_cli.h"

namespace orlenta::test {

// What a command-line tool run in-process gave: its exit status and both streams.
struct Cli_Run {
  int status = -1;
  std::string out;
  std::string err;
};

template <typename Tool>
Cli_Run run_tool(Tool tool, const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = tool(arguments, out, err);
  return {status, out.str(), err.str()};
}

inline Cli_Run run_pattern(const std::vector<std::string>& arguments) {
  return run_tool(run_pattern_cli, arguments);
}

inline Cli_Run run_index(const std::vector<std::string>& arguments) {
  return run_tool(run_index_cli, arguments);
}

// The arguments followed by more.
inline std::vector<std::string> with(std::vector<std::string> arguments,
                                     const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

}  // namespace orlenta::test
