// Loading the crystal structures of the fixture CIF files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "structure/read_cif.h"

namespace orlenta::test {

inline std::string structure_data(const std::string& file) {
  return std::string(ORLENTA_STRUCTURE_DATA) + "/" + file;
}

// The structure of a fixture file; the test fails when it cannot be read.
inline Crystal_Structure load_structure(const std::string& file) {
  Result<Crystal_Structure> read = read_cif_file(structure_data(file));
  EXPECT_TRUE(read.ok()) << file << ": " << (read.ok() ? "" : read.error());
  return read.ok() ? std::move(read).value() : Crystal_Structure{};
}

}  // namespace orlenta::test
