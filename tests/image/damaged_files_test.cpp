/*
 * Feeds damaged DM3, DM4 and TIFF files to the image reader and expects an error with a reason
 * instead of an image. Each table row starts from a small valid sample and changes one thing, by
 * truncating the bytes or overwriting a field whose offset is worked out from the file layout. The
 * offset helpers rely on that layout, so a change in the sample writer can move a field and make a
 * row damage something else. A last test applies random damage to valid files, where a successful
 * read is also accepted if the image keeps its limits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "image/read_pattern_image.h"
#include "sample_files.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using Bytes = std::vector<std::byte>;
using test::put_big;
using test::put_little;

constexpr int side = 16;

// Where a labelled tag's content starts (after label, and in DM4 after the tag's size).
std::size_t after_label(const Bytes& file, std::string_view label, bool dm4) {
  // The label is searched for together with its two-byte big-endian length, so "Data" is not found
  // inside "DataType": the length bytes differ, 4 against 8. Only the low byte is set, which
  // suffices for these short labels.
  std::string prefixed(2, '\0');
  prefixed[1] = static_cast<char>(label.size());
  prefixed += label;
  return test::after_last(file, prefixed) + (dm4 ? 8 : 0);
}

Bytes dm(bool dm4) {
  return test::sample_dm(Pixel_Type::uint16, side, side,
                         {dm4 ? Dm_Version::dm4 : Dm_Version::dm3, false, true},
                         Pixel_Calibration{0.01, 0.01, "1/nm"});
}

// The count field of a data tag and its type codes sit after the marker; each is 4 bytes in
// DM3 and 8 in DM4.
std::size_t info_field(const Bytes& file, std::string_view label, bool dm4, int index) {
  // The 4 skips the marker. Index -1 gives the count field itself and 0 the first type code: in
  // DM3 these are 4 and 8 bytes after the start of the content.
  const std::size_t count_bytes = dm4 ? 8 : 4;
  return after_label(file, label, dm4) + 4 + count_bytes * static_cast<std::size_t>(index + 1);
}

// The value of the first entry of the last Dimensions group (the image's width).
std::size_t width_value(const Bytes& file, bool dm4) {
  const std::size_t count_bytes = dm4 ? 8 : 4;
  // Skips the group's two flag bytes and its entry count to reach the first entry.
  const std::size_t group = after_label(file, "Dimensions", dm4) + 2 + count_bytes;
  // The entry has one kind byte and an empty two-byte label length, then in DM4 its size, then the
  // marker, the count and one type code. In DM3 the value is thus 2 + 4 + 3 + 4 + 8 = 21 bytes
  // after the label.
  return group + 3 + (dm4 ? 8 : 0) + 4 + 2 * count_bytes;
}

Bytes deep_nesting() {
  Bytes file;
  // Version 3, a length filled in at the end, and the byte order, each as a big-endian 32-bit
  // word.
  for (std::uint32_t word : {3U, 0U, 1U}) {
    for (int i = 3; i >= 0; --i) {
      file.push_back(static_cast<std::byte>((word >> (8 * i)) & 0xFF));
    }
  }
  for (int depth = 0; depth < 1000; ++depth) {
    // Two flag bytes, a count of 1, the kind 20 and an empty label length. Each level takes 9
    // bytes, so the file is only 12 + 9000 bytes long, yet a reader that recurses without a limit
    // would go 1000 calls deep.
    for (int b : {0, 1, 0, 0, 0, 1, 20, 0, 0}) {  // group: one entry, itself a group
      file.push_back(static_cast<std::byte>(b));
    }
  }
  // The total length is known only now; it replaces the zero written at offset 4.
  put_big(file, 4, file.size(), 4);
  return file;
}

Bytes tiff(Tiff_Compression compression = Tiff_Compression::none) {
  return test::sample_tiff(Pixel_Type::uint16, side, side, compression);
}

// Sets the value of the TIFF tag `tag` in the first directory of a little-endian file.
Bytes with_tiff_tag(Bytes file, std::uint16_t tag, std::uint32_t value) {
  // Takes just the low 16 bits of the directory offset, enough for samples under 64 KiB.
  const std::size_t directory =
      std::to_integer<std::size_t>(file[4]) | (std::to_integer<std::size_t>(file[5]) << 8);
  const std::size_t entries = std::to_integer<std::size_t>(file[directory]) |
                              (std::to_integer<std::size_t>(file[directory + 1]) << 8);
  for (std::size_t i = 0; i < entries; ++i) {
    // A directory starts with a two-byte entry count, followed by entries of 12 bytes: tag, type,
    // count and value.
    const std::size_t at = directory + 2 + 12 * i;
    if ((std::to_integer<unsigned>(file[at]) | (std::to_integer<unsigned>(file[at + 1]) << 8)) ==
        tag) {
      // Type 3 is a 16-bit value held in the first two bytes of the value field, so a new value
      // for such a tag must fit 16 bits. If the tag is absent, the file comes back unchanged.
      const bool is_short = std::to_integer<unsigned>(file[at + 2]) == 3;
      put_little(file, at + 8, value, is_short ? 2 : 4);
    }
  }
  return file;
}

// The file is made by a function, so the table costs little when the tests are registered and each
// file is built only in its own test.
struct Damage {
  std::string name;
  std::function<Bytes()> make;
};

std::vector<Damage> damages() {
  std::vector<Damage> rows;
  for (bool dm4 : {false, true}) {
    const std::string v = dm4 ? "dm4_" : "dm3_";
    const std::size_t count_bytes = dm4 ? 8 : 4;
    // The lambdas run long after this loop has ended, so they capture the loop's values by copy.
    rows.push_back({v + "truncated_in_half", [dm4] {
                      Bytes f = dm(dm4);
                      f.resize(f.size() / 2);
                      return f;
                    }});
    rows.push_back({v + "truncated_in_the_header", [dm4] {
                      Bytes f = dm(dm4);
                      f.resize(6);
                      return f;
                    }});
    rows.push_back({v + "header_length_beyond_the_file", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      put_big(f, 4, f.size() * 2, count_bytes);
                      return f;
                    }});
    rows.push_back({v + "unknown_byte_order", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      // The byte order word follows the version and the length. It is 0 or 1 in a
                      // valid file, and 7 is neither.
                      put_big(f, 4 + count_bytes, 7, 4);
                      return f;
                    }});
    rows.push_back({v + "root_tag_count_huge", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      // The root group starts after 8 + count_bytes header bytes; two flag bytes
                      // precede its count, which is thus at offset 14 in DM3.
                      put_big(f, 8 + count_bytes + 2, 0xFFFFFFFFU, count_bytes);
                      return f;
                    }});
    rows.push_back({v + "unknown_tag_kind", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      // The byte right after the root count is the kind of the first entry, 20 for
                      // a group or 21 for data.
                      f[8 + count_bytes + 2 + count_bytes] = std::byte{0x33};
                      return f;
                    }});
    rows.push_back({v + "width_lies_about_the_data", [dm4] {
                      Bytes f = dm(dm4);
                      // The header now promises 4096 x 16 = 65536 pixels, while 256 are stored.
                      put_little(f, width_value(f, dm4), 4096, 4);
                      return f;
                    }});
    rows.push_back({v + "width_beyond_the_largest_image", [dm4] {
                      Bytes f = dm(dm4);
                      put_little(f, width_value(f, dm4), 3000000, 4);
                      return f;
                    }});
    rows.push_back({v + "pixel_array_longer_than_the_file", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      // The codes of an array are the array mark, the element type and the length,
                      // so index 2 is the length.
                      put_big(f, info_field(f, "Data", dm4, 2), 0x7FFFFFFFU, count_bytes);
                      return f;
                    }});
    rows.push_back({v + "type_code_count_huge", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      put_big(f, info_field(f, "Data", dm4, -1), 0xFFFFFFFFU, count_bytes);
                      return f;
                    }});
    rows.push_back({v + "structure_with_more_fields_than_codes", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      // For a structure, index 2 is the number of fields; 1000 of them would need
                      // far more type codes than the tag declares.
                      put_big(f, info_field(f, "ApplicationBounds", dm4, 2), 1000, count_bytes);
                      return f;
                    }});
    rows.push_back({v + "pixel_type_not_a_number", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      // The tag keeps its four-byte value, so changing the type code to float32
                      // leaves all later tags in place. The value written next is a NaN, which has
                      // to be caught before any conversion to an integer, as that conversion is
                      // undefined in C++.
                      put_big(f, info_field(f, "DataType", dm4, 0), 6, count_bytes);  // float32
                      put_little(f, info_field(f, "DataType", dm4, 0) + count_bytes, 0x7FC00000U,
                                 4);
                      return f;
                    }});
    rows.push_back({v + "pixel_type_beyond_any_integer", [dm4, count_bytes] {
                      Bytes f = dm(dm4);
                      put_big(f, info_field(f, "DataType", dm4, 0), 6, count_bytes);
                      // These bits are the float 2^127, finite but too large for any integer type,
                      // so a check for NaN alone would let it through.
                      put_little(f, info_field(f, "DataType", dm4, 0) + count_bytes, 0x7F000000U,
                                 4);
                      return f;
                    }});
    rows.push_back({v + "complex_pixels", [dm4] {
                      Bytes f = dm(dm4);
                      // The tag stays well formed and only its value changes, so the refusal has
                      // to come from the pixel type.
                      put_little(f, info_field(f, "DataType", dm4, 0) + (dm4 ? 8 : 4), 3, 4);
                      return f;
                    }});
  }
  rows.push_back({"dm3_tags_nested_a_thousand_deep", deep_nesting});
  rows.push_back({"empty_file", [] { return Bytes{}; }});
  rows.push_back({"unknown_magic", [] {
                    Bytes f = tiff();
                    f[1] = std::byte{'X'};
                    return f;
                  }});
  rows.push_back({"tiff_truncated_in_half", [] {
                    Bytes f = tiff();
                    f.resize(f.size() / 2);
                    return f;
                  }});
  rows.push_back({"tiff_truncated_after_the_magic", [] {
                    Bytes f = tiff();
                    // The four magic bytes and one byte of the directory offset remain.
                    f.resize(5);
                    return f;
                  }});
  rows.push_back({"tiff_directory_beyond_the_file", [] {
                    Bytes f = tiff();
                    put_little(f, 4, 0x7FFFFFF0U, 4);
                    return f;
                  }});
  rows.push_back(
      {"tiff_width_lies_about_the_data", [] { return with_tiff_tag(tiff(), 256, 1000); }});
  rows.push_back({"tiff_width_zero", [] { return with_tiff_tag(tiff(), 256, 0); }});
  // 60000 still fits the 16-bit form of the width tag, so it arrives in the file uncut.
  rows.push_back(
      {"tiff_width_beyond_the_largest_image", [] { return with_tiff_tag(tiff(), 256, 60000); }});
  rows.push_back({"tiff_twelve_bit_samples", [] { return with_tiff_tag(tiff(), 258, 12); }});
  // Declares 16000 x 16000 samples of two bytes, 512 MB, on a compressed strip that holds only 16
  // x 16.
  rows.push_back({"tiff_deflate_declares_far_more_pixels", [] {
                    return with_tiff_tag(with_tiff_tag(tiff(Tiff_Compression::deflate), 256, 16000),
                                         257, 16000);
                  }});
  rows.push_back(
      {"tiff_strip_beyond_the_file", [] { return with_tiff_tag(tiff(), 273, 0x7FFFFF00U); }});
  return rows;
}

using ::orlenta::PrintTo;

class Damaged_Files : public testing::TestWithParam<Damage> {};

TEST_P(Damaged_Files, GiveAReasonAndNoImage) {
  const Bytes file = GetParam().make();
  const Result<Pattern_Image> image = read_pattern_image(file);
  ASSERT_FALSE(image.ok());
  EXPECT_FALSE(image.error().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Damaged_Files, testing::ValuesIn(damages()), test::Row_Name{});

// Random damage to valid files of every format: each read either succeeds within the limits
// or gives a reason; the sanitizers watch for the rest.
TEST(Damaged_Files, RandomMutationsNeverCrash) {
  const std::vector<Bytes> originals = {
      dm(false),
      dm(true),
      tiff(),
      tiff(Tiff_Compression::deflate),
      test::sample_tiff(Pixel_Type::rgb8, side, side),
      test::sample_dm(Pixel_Type::float32, side, side, {Dm_Version::dm4, true, false})};
  constexpr int mutations_per_file = 600;
  // A fixed seed repeats the same damage on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20240610U);
  int refused = 0;
  for (const Bytes& original : originals) {
    for (int round = 0; round < mutations_per_file; ++round) {
      Bytes file = original;
      std::uniform_int_distribution<std::size_t> position(0, file.size() - 1);
      switch (random() % 3) {
        case 0:
          for (unsigned flips = 1 + random() % 8; flips > 0; --flips) {
            // Overwrites one to eight bytes. A byte may receive the value it already had, which is
            // one reason why a successful read is allowed below.
            file[position(random)] = static_cast<std::byte>(random() & 0xFF);
          }
          break;
        case 1:
          // The new size is at most one byte less than the old one and can be 0.
          file.resize(position(random));
          break;
        default: {
          // Keeps the four-byte write inside the file; the samples are all longer than four bytes,
          // so the subtraction does not wrap.
          const std::size_t at = std::min(position(random), file.size() - 4);
          // The top bit is forced on, so a big-endian length or count hit by this becomes at least
          // 2^31.
          put_big(file, at, random() | 0x80000000U, 4);
          break;
        }
      }
      const Result<Pattern_Image> image = read_pattern_image(file);
      if (image.ok()) {
        EXPECT_LE(image->width(), max_image_side_px);
        EXPECT_LE(image->height(), max_image_side_px);
        // The width is widened before multiplying, so the product is formed in size_t. It must
        // match the number of values even when the damage changed the dimensions.
        EXPECT_EQ(image->values().size(),
                  static_cast<std::size_t>(image->width()) * image->height());
      } else {
        ++refused;
      }
    }
  }
  // Of the 6 * 600 reads at least one has to be refused, otherwise the damage did not reach
  // anything the reader checks.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace orlenta
