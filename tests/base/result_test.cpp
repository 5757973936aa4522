/*
 * Covers both outcomes of Result and Status: success carries a value, failure carries a reason
 * text, and a default Status counts as success.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <string>

namespace orlenta {
namespace {

// Both returns convert implicitly to Result<int>: 6 gives 3, and 7 leaves through failure.
Result<int> halved(int value) {
  if (value % 2 != 0) {
    return failure(std::to_string(value) + " is odd");
  }
  return value / 2;
}

TEST(Result, HoldsTheValueOrTheReason) {
  const Result<int> done = halved(6);
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done.value(), 3);

  const Result<int> refused = halved(7);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), "7 is odd");
}

TEST(Result, StatusIsDoneUnlessGivenAReason) {
  EXPECT_TRUE(Status{}.ok());
  const Status refused = failure("no room");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "no room");
}

}  // namespace
}  // namespace orlenta
