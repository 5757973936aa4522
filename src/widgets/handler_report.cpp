/*
 * Writes the report as one line to std::cerr, which flushes after each output.
 */
#include "widgets/handler_report.h"

#include <iostream>

namespace orlenta {

void report_failed_handler(std::string_view handler, std::string_view reason) {
  std::cerr << "Exception in " << handler << ": " << reason << '\n';
}

}  // namespace orlenta
