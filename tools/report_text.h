// Numbers and strings as JSON and CSV text.
#pragma once

#include <string>
#include <string_view>

namespace orlenta {

// Shortest round-trip text; JSON has no text for infinity or not-a-number: null.
std::string json_number(double value);

// A JSON string literal of the text, with the characters JSON needs escaped.
std::string json_string(std::string_view text);

// Shortest round-trip text; CSV leaves a value without a finite text empty.
std::string csv_number(double value);

}  // namespace orlenta
