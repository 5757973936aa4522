// Report of a window handler that could not do its job, on stderr.
#pragma once

#include <string_view>

namespace orlenta {

// Reports a handler that could not do its job on the standard error stream, where a failed
// handler's report goes, as "Exception in <handler>: <reason>". The window carries on.
void report_failed_handler(std::string_view handler, std::string_view reason);

}  // namespace orlenta
