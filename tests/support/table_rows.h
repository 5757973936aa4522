// Naming and printing the rows of parameterised test tables by their name.
#pragma once

#include <ostream>
#include <string>

namespace orlenta::test {

// Names a parameterised test after the `name` of its row.
struct Row_Name {
  template <typename Info>
  std::string operator()(const Info& row) const {
    return row.param.name;
  }
};

}  // namespace orlenta::test

namespace orlenta {

// Prints a row of a test table by its name in failure messages. Rows declared in an unnamed
// namespace bring it in with `using ::orlenta::PrintTo;` there.
template <typename Row>
requires requires(const Row& row) {
  std::string(row.name);
}
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

}  // namespace orlenta
