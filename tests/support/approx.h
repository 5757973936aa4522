// Comparison of doubles within a relative or absolute tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace orlenta::test {

// True when `actual` is within `abs_tol` of `expected`, or within `rel_tol` of its magnitude.
// Two NaNs compare equal; a NaN against a number never does.
inline ::testing::AssertionResult near(double actual, double expected, double rel_tol = 1e-12,
                                       double abs_tol = 0.0) {
  if (std::isnan(actual) || std::isnan(expected)) {
    if (std::isnan(actual) && std::isnan(expected)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " vs " << expected << " (NaN)";
  }
  const double diff = std::fabs(actual - expected);
  if (diff <= abs_tol || diff <= rel_tol * std::fabs(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " differs from " << expected << " by " << diff
                                       << " (rel tol " << rel_tol << ", abs tol " << abs_tol << ")";
}

}  // namespace orlenta::test
