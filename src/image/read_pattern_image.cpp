/*
 * Loads an image file into memory and passes its bytes to the TIFF or the DM reader. The path
 * variant only adds the file access, so both entry points share the same format detection.
 */
#include "image/read_pattern_image.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "image/dm_reader.h"
#include "image/tiff_io.h"

namespace orlenta {

namespace {

struct File_Closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The smart pointer closes the file on each return below.
Result<std::vector<std::byte>> read_whole_file(const std::string& path) {
  std::unique_ptr<std::FILE, File_Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return failure("the file cannot be opened");
  }
  // The size is the position at the end of the file; the second seek goes back to the start before
  // reading.
  if (std::fseek(file.get(), 0, SEEK_END) != 0) {
    return failure("the file cannot be read");
  }
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    return failure("the file cannot be read");
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(size) > max_image_file_bytes) {
    return failure("the file is too large (" + std::to_string(size) + " bytes)");
  }
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  // A short read counts as a failure. An empty file passes with 0 of 0 bytes and is refused in
  // read_pattern_image.
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return failure("the file cannot be read to its end");
  }
  return bytes;
}

}  // namespace

Result<Pattern_Image> read_pattern_image(std::span<const std::byte> file) {
  if (file.empty()) {
    return failure("the file is empty");
  }
  if (looks_like_tiff(file)) {
    return read_tiff(file);
  }
  if (looks_like_dm(file)) {
    return read_dm(file);
  }
  return failure("the file is neither TIFF nor DM3/DM4");
}

Result<Pattern_Image> read_pattern_image_file(const std::string& path) {
  Result<std::vector<std::byte>> bytes = read_whole_file(path);
  if (!bytes) {
    return failure(bytes.error());
  }
  return read_pattern_image(*bytes);
}

}  // namespace orlenta
