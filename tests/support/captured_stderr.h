// Collects what is written to stderr while it lives.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace orlenta::test {

// Collects what is written to the standard error stream while it lives.
class Captured_Stderr {
 public:
  Captured_Stderr() : earlier_(std::cerr.rdbuf(text_.rdbuf())) {}
  Captured_Stderr(const Captured_Stderr&) = delete;
  Captured_Stderr& operator=(const Captured_Stderr&) = delete;
  ~Captured_Stderr() { std::cerr.rdbuf(earlier_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* earlier_;
};

}  // namespace orlenta::test
