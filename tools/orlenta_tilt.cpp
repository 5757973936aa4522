/*
 * Runs run_tilt_cli on the arguments after the program name, with the standard streams.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/tilt_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return orlenta::run_tilt_cli(arguments, std::cout, std::cerr);
}
