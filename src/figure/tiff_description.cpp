/*
 * Adds or replaces the image description of a classic TIFF by appending to a copy of the file. The
 * text goes at the end, then a rebuilt directory after it, and last the header's directory offset
 * is patched to point there. Tiff_Bytes holds the output by reference, so it sees the buffer grow
 * while QByteArray calls append to it directly. Apart from that header offset the original bytes
 * stay as they were, so offsets inside the copied entries remain valid.
 */
#include "figure/tiff_description.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orlenta {

namespace {

constexpr std::uint16_t image_description_tag = 270;
constexpr std::uint16_t ascii_type = 2;
constexpr qsizetype header_size = 8;
constexpr qsizetype entry_size = 12;

// An unsigned integer of `size` bytes at `at`, in the file's byte order.
std::uint32_t read_uint(const QByteArray& bytes, qsizetype at, int size, bool little) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    // The most significant byte is taken first, which in a little-endian file is the last one. The
    // unsigned cast keeps bytes above 0x7f from being sign-extended.
    const auto byte = static_cast<std::uint8_t>(bytes[at + (little ? size - 1 - i : i)]);
    value = (value << 8) | byte;
  }
  return value;
}

// Reads and writes the file's integers in its own byte order ("II" little, "MM" big endian).
class Tiff_Bytes {
 public:
  Tiff_Bytes(QByteArray& bytes, bool little) : bytes_(bytes), little_(little) {}

  bool has(qsizetype at, qsizetype size) const {
    // Subtracting avoids forming at + size; a size beyond the buffer makes the right side negative
    // and fails.
    return at >= 0 && size >= 0 && at <= bytes_.size() - size;
  }

  std::uint32_t get(qsizetype at, int size) const { return read_uint(bytes_, at, size, little_); }

  void append(std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      // For 270 (0x010E) in two bytes, little endian shifts by 0 then 8 and writes 0E 01; big
      // endian writes 01 0E.
      const int shift = 8 * (little_ ? i : size - 1 - i);
      bytes_.append(static_cast<char>((value >> shift) & 0xff));
    }
  }

  void put(qsizetype at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (little_ ? i : size - 1 - i);
      bytes_[at + i] = static_cast<char>((value >> shift) & 0xff);
    }
  }

 private:
  QByteArray& bytes_;
  bool little_;
};

}  // namespace

QByteArray with_tiff_description(const QByteArray& tiff, const QByteArray& text) {
  if (tiff.size() < header_size || !(tiff.startsWith("II") || tiff.startsWith("MM"))) {
    return {};
  }
  QByteArray out = tiff;
  const bool little = tiff.startsWith("II");
  Tiff_Bytes io(out, little);
  constexpr std::uint32_t classic_tiff = 42;
  if (io.get(2, 2) != classic_tiff) {
    return {};
  }
  const qsizetype directory = io.get(4, 4);
  if (!io.has(directory, 2)) {
    return {};
  }
  const qsizetype count = io.get(directory, 2);
  // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next one, so this
  // single check covers the loop and the read of next_directory.
  if (!io.has(directory + 2, count * entry_size + 4)) {
    return {};
  }
  std::vector<QByteArray> entries;
  for (qsizetype i = 0; i < count; ++i) {
    const QByteArray entry = tiff.mid(directory + 2 + i * entry_size, entry_size);
    if (io.get(directory + 2 + i * entry_size, 2) != image_description_tag) {
      entries.push_back(entry);
    }
  }
  // Carried over to the new directory, so that the further images of a multi-image file stay
  // linked.
  const std::uint32_t next_directory = io.get(directory + 2 + count * entry_size, 4);

  // Offsets are even by convention.
  if (out.size() % 2 != 0) {
    out.append('\0');
  }
  // Taken after the padding and before the text is appended, so it is the position of the text's
  // first byte.
  const auto text_offset = static_cast<std::uint32_t>(out.size());
  out.append(text);
  out.append('\0');
  if (out.size() % 2 != 0) {
    out.append('\0');
  }

  QByteArray description;
  {
    Tiff_Bytes entry(description, little);
    entry.append(image_description_tag, 2);
    entry.append(ascii_type, 2);
    // The count includes the terminating zero byte.
    entry.append(static_cast<std::uint32_t>(text.size() + 1), 4);
    entry.append(text_offset, 4);
  }
  entries.push_back(description);
  // Entries stand in the order of their tags; the tag is each entry's first two bytes.
  std::stable_sort(entries.begin(), entries.end(), [&](const QByteArray& x, const QByteArray& y) {
    return read_uint(x, 0, 2, little) < read_uint(y, 0, 2, little);
  });

  // Must be read before the entry count is appended, since the header has to point at that count.
  const auto new_directory = static_cast<std::uint32_t>(out.size());
  io.append(static_cast<std::uint32_t>(entries.size()), 2);
  for (const QByteArray& entry : entries) {
    out.append(entry);
  }
  io.append(next_directory, 4);
  io.put(4, new_directory, 4);
  return out;
}

}  // namespace orlenta
