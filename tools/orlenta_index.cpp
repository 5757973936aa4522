/*
 * Hands the command line and run_index_cli to run_tool_main, whose result is the exit status.
 */
#include "tools/cli_options.h"
#include "tools/index_cli.h"

int main(int argc, char** argv) {
  return orlenta::run_tool_main(argc, argv, orlenta::run_index_cli);
}
