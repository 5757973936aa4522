/*
 * Builds a DM3 or DM4 file in memory from a pixel buffer. write_dm checks the image, finds the DM
 * codes for its pixel type and assembles a tree of Tag nodes; Encoder then walks that tree
 * recursively and returns the bytes. Value bytes are put into the chosen order while the tree is
 * built, so the walk copies them unchanged, whereas version, counts, lengths and type codes are
 * big-endian whatever the options say. The version sets the width of a count (4 or 8 bytes) and
 * whether a tag carries the length of its content.
 */
#include "image/dm_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "image/dm_codes.h"

namespace orlenta {

namespace {

// A tag to be written: a group of entries, or data with its type codes and value bytes
// (already in the file's byte order).
struct Tag {
  std::string label;
  bool is_group = false;
  std::vector<Tag> children;
  // Type codes and lengths, such as array, uint16, 3 for three 16-bit units. Nothing checks them
  // against `data`, so whoever builds the tag must keep the two in step.
  std::vector<std::uint64_t> info;
  std::vector<std::byte> data;
};

class Encoder {
 public:
  explicit Encoder(const Dm_Write_Options& options)
      : dm4_(options.version == Dm_Version::dm4), big_(options.big_endian_values) {}

  // Value bytes of a number, in the file's byte order.
  template <typename T>
  std::vector<std::byte> value(T number) const {
    std::vector<std::byte> bytes(sizeof(T));
    std::memcpy(bytes.data(), &number, sizeof(T));
    // memcpy gives the bytes in the machine's order, so they are reversed only when the file's
    // order differs. With big_ set, the 16-bit number 0x0102 becomes 01 02 on either kind of
    // machine.
    if (big_ != (std::endian::native == std::endian::big)) {
      std::reverse(bytes.begin(), bytes.end());
    }
    return bytes;
  }

  std::vector<std::byte> encode_file(const Tag& root) const {
    std::vector<std::byte> body;
    // The root goes in without a tag header, so its label is never written. The body is encoded
    // before the file header because the header holds its size.
    encode_group_body(root, body);
    body.resize(body.size() + 8);  // the closing zeros the microscope software writes
    std::vector<std::byte> file;
    put_big(file, dm4_ ? dm::version_dm4 : dm::version_dm3, 4);
    put_big(file, body.size() + 4, dm4_ ? 8 : 4);
    put_big(file, big_ ? 0 : dm::little_endian_flag, 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }

 private:
  static void put_big(std::vector<std::byte>& out, std::uint64_t number, std::size_t bytes) {
    // Most significant byte first: 0x0102 in 2 bytes gives 01, then 02. Bits above the given width
    // are dropped, so the number must fit. Testing before the decrement lets the unsigned index
    // reach 0 without wrapping.
    for (std::size_t i = bytes; i-- > 0;) {
      out.push_back(static_cast<std::byte>((number >> (8 * i)) & 0xFF));
    }
  }
  void put_count(std::vector<std::byte>& out, std::uint64_t number) const {
    put_big(out, number, dm4_ ? 8 : 4);
  }

  void encode_group_body(const Tag& group, std::vector<std::byte>& out) const {
    out.push_back(std::byte{0});  // not sorted
    out.push_back(std::byte{1});  // open
    put_count(out, group.children.size());
    for (const Tag& tag : group.children) {
      encode_tag(tag, out);
    }
  }

  void encode_tag(const Tag& tag, std::vector<std::byte>& out) const {
    out.push_back(static_cast<std::byte>(tag.is_group ? dm::entry_group : dm::entry_data));
    // The label length takes two bytes in both versions, which limits a label to 65535 bytes.
    put_big(out, tag.label.size(), 2);
    for (char c : tag.label) {
      out.push_back(static_cast<std::byte>(c));
    }
    // The content is encoded into its own buffer because DM4 puts its length in front of it, and
    // for a group that length is known only after all the nested tags are encoded.
    std::vector<std::byte> content;
    if (tag.is_group) {
      encode_group_body(tag, content);
    } else {
      for (char c : std::string_view(dm::data_marker)) {
        content.push_back(static_cast<std::byte>(c));
      }
      // This counts codes, not bytes. An array of uint16 has three codes, so the count and codes
      // take 16 bytes in DM3 and 32 in DM4.
      put_count(content, tag.info.size());
      for (std::uint64_t code : tag.info) {
        put_count(content, code);
      }
      content.insert(content.end(), tag.data.begin(), tag.data.end());
    }
    // The length covers only what follows it, not the label or itself. An empty group in DM4 gives
    // 10: two flag bytes and an 8-byte count.
    if (dm4_) {
      put_big(out, content.size(), 8);
    }
    out.insert(out.end(), content.begin(), content.end());
  }

  bool dm4_;
  bool big_;
};

// Both helpers fill Tag by position, so reordering its fields means changing them too.
Tag group(std::string label, std::vector<Tag> children) {
  return Tag{std::move(label), true, std::move(children), {}, {}};
}

Tag data(std::string label, std::vector<std::uint64_t> info, std::vector<std::byte> bytes) {
  return Tag{std::move(label), false, {}, std::move(info), std::move(bytes)};
}

// Stores text as an array of 16-bit units in the encoder's byte order. The length in the type
// codes is the number of units, not of UTF-8 bytes: a micro sign is two bytes in `text` but one
// unit. Empty text gives an array of length 0.
Tag utf16_array(const Encoder& encoder, std::string label, std::string_view text) {
  std::vector<std::byte> bytes;
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++units) {
    // One code point of UTF-8 (up to three bytes, enough for unit symbols) to UTF-16.
    const auto lead = static_cast<unsigned char>(text[i]);
    std::uint16_t unit = lead;
    if (lead >= 0xE0 && i + 2 < text.size()) {
      unit = static_cast<std::uint16_t>(((lead & 0x0F) << 12) |
                                        ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                                        (static_cast<unsigned char>(text[i + 2]) & 0x3F));
      i += 3;
    } else if (lead >= 0xC0 && i + 1 < text.size()) {
      // The lead byte gives the high five bits and the next byte the low six: C2 B5 becomes (2 <<
      // 6) | 0x35 = 0xB5.
      unit = static_cast<std::uint16_t>(((lead & 0x1F) << 6) |
                                        (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      i += 2;
    } else {
      // ASCII lands here, and so does a lead byte that ends the text; it is kept as a unit of its
      // own, so the loop still advances.
      i += 1;
    }
    std::vector<std::byte> one = encoder.value(unit);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return data(std::move(label), {dm::element::array, dm::element::uint16, units}, std::move(bytes));
}

struct Type_Codes {
  std::int64_t image;
  std::uint64_t element;
  // The size of an element in the file, which for rgb8 is 4 although the caller's buffer holds 3
  // bytes a pixel.
  std::size_t element_bytes;
};

std::optional<Type_Codes> codes_of(Pixel_Type type) {
  switch (type) {
    case Pixel_Type::int8:
      return Type_Codes{dm::image_type::int8, dm::element::int8, 1};
    case Pixel_Type::uint8:
      return Type_Codes{dm::image_type::uint8, dm::element::uint8, 1};
    case Pixel_Type::int16:
      return Type_Codes{dm::image_type::int16, dm::element::int16, 2};
    case Pixel_Type::uint16:
      return Type_Codes{dm::image_type::uint16, dm::element::uint16, 2};
    case Pixel_Type::int32:
      return Type_Codes{dm::image_type::int32, dm::element::int32, 4};
    case Pixel_Type::uint32:
      return Type_Codes{dm::image_type::uint32, dm::element::uint32, 4};
    case Pixel_Type::float32:
      return Type_Codes{dm::image_type::float32, dm::element::float32, 4};
    case Pixel_Type::float64:
      return Type_Codes{dm::image_type::float64, dm::element::float64, 8};
    case Pixel_Type::rgb8:
      return Type_Codes{dm::image_type::rgba, dm::element::uint32, 4};
    case Pixel_Type::rgb16:
      // No DM code exists for this type; the empty result makes write_dm refuse the image.
      return std::nullopt;
  }
  return std::nullopt;
}

// The pixel bytes in the file's order: each element reversed when the byte orders differ;
// colour pixels widened to four bytes.
std::vector<std::byte> file_pixels(const Dm_Image& image, const Type_Codes& codes, bool swap) {
  std::vector<std::byte> out;
  const std::size_t count =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.type == Pixel_Type::rgb8) {
    out.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      out.insert(out.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i),
                 image.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
      out.push_back(std::byte{0});
    }
    return out;
  }
  out.assign(image.pixels.begin(), image.pixels.end());
  if (swap && codes.element_bytes > 1) {
    for (std::size_t i = 0; i < out.size(); i += codes.element_bytes) {
      // For uint16 the bytes 34 12 become 12 34.
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i),
                   out.begin() + static_cast<std::ptrdiff_t>(i + codes.element_bytes));
    }
  }
  return out;
}

// Builds one unlabelled entry of the image list. `pixels` must already be in the file's byte order
// and hold width * height * element_bytes bytes, since they are stored as given.
Tag image_entry(const Encoder& encoder, const Type_Codes& codes, int width, int height,
                std::vector<std::byte> pixels,
                const std::optional<Pixel_Calibration>& calibration) {
  const std::uint64_t elements =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // Without a calibration the entry still has its scale and unit tags, with scale 1 and empty
  // units.
  const float scale_x = calibration ? static_cast<float>(calibration->scale_x) : 1.0F;
  const float scale_y = calibration ? static_cast<float>(calibration->scale_y) : 1.0F;
  const std::string units = calibration ? calibration->units : std::string();
  auto dimension = [&](float scale) {
    return group("", {data("Origin", {dm::element::float32}, encoder.value(0.0F)),
                      data("Scale", {dm::element::float32}, encoder.value(scale)),
                      utf16_array(encoder, "Units", units)});
  };
  std::vector<Tag> image_data;
  // The entries of Dimension and Dimensions have no labels, so their order alone tells the axes
  // apart: x or width first, then y or height. Both groups must keep the same order.
  image_data.push_back(
      group("Calibrations",
            {group("Brightness", {data("Scale", {dm::element::float32}, encoder.value(1.0F))}),
             group("Dimension", {dimension(scale_x), dimension(scale_y)}),
             data("DisplayCalibratedUnits", {dm::element::boolean}, {std::byte{1}})}));
  image_data.push_back(
      data("Data", {dm::element::array, codes.element, elements}, std::move(pixels)));
  image_data.push_back(data("DataType", {dm::element::int32},
                            encoder.value(static_cast<std::int32_t>(codes.image))));
  image_data.push_back(
      group("Dimensions",
            {data("", {dm::element::uint32}, encoder.value(static_cast<std::uint32_t>(width))),
             data("", {dm::element::uint32}, encoder.value(static_cast<std::uint32_t>(height)))}));
  image_data.push_back(data("PixelDepth", {dm::element::uint32},
                            encoder.value(static_cast<std::uint32_t>(codes.element_bytes))));
  return group("", {group("ImageData", std::move(image_data)),
                    group("ImageTags", {utf16_array(encoder, "Operator", "Orlenta")}),
                    utf16_array(encoder, "Name", "pattern")});
}

}  // namespace

Result<std::vector<std::byte>> write_dm(const Dm_Image& image, const Dm_Write_Options& options) {
  // The size is checked before the casts below, which would turn a negative side into a huge
  // count.
  if (Status size = check_image_size(image.width, image.height); !size) {
    return failure(size.error());
  }
  const std::optional<Type_Codes> codes = codes_of(image.type);
  if (!codes) {
    return failure("DM files hold no " + std::string(pixel_type_name(image.type)) + " pixels");
  }
  const std::size_t count =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  // Measured with the caller's bytes per pixel, not codes->element_bytes: a 2 x 2 rgb8 image needs
  // 12 bytes here and takes 16 in the file.
  if (image.pixels.size() != count * pixel_type_bytes(image.type)) {
    return failure("the pixel buffer does not match the size");
  }
  const Encoder encoder(options);
  // The same test as in Encoder::value; the two must agree, or pixels and tag values would end up
  // in different byte orders.
  const bool swap = options.big_endian_values != (std::endian::native == std::endian::big);

  std::vector<Tag> images;
  if (options.thumbnail) {
    // A small image of the same pixel type, filled with zeros, as the thumbnail.
    const std::vector<std::byte> blank(
        static_cast<std::size_t>(dm_thumbnail_side_px * dm_thumbnail_side_px) *
        codes->element_bytes);
    images.push_back(
        image_entry(encoder, *codes, dm_thumbnail_side_px, dm_thumbnail_side_px, blank, {}));
  }
  // With a thumbnail the real image is the second entry of the list; without one it is the first.
  images.push_back(image_entry(encoder, *codes, image.width, image.height,
                               file_pixels(image, *codes, swap), image.calibration));

  // Unrelated tags of the kinds real files carry, which the reader must step over: a structure
  // (a rectangle of four floats), an array of structures and a text of type string.
  std::vector<std::byte> rectangle;
  std::vector<std::byte> pairs;
  for (float corner : {0.0F, 0.0F, 512.0F, 512.0F}) {
    std::vector<std::byte> one = encoder.value(corner);
    rectangle.insert(rectangle.end(), one.begin(), one.end());
  }
  for (std::int16_t number : {1, 2, 3, 4}) {
    std::vector<std::byte> one = encoder.value(number);
    pairs.insert(pairs.end(), one.begin(), one.end());
  }
  std::vector<std::byte> text;
  for (std::uint16_t unit : {'D', 'M'}) {
    std::vector<std::byte> one = encoder.value(unit);
    text.insert(text.end(), one.begin(), one.end());
  }
  // The codes must describe the bytes built above. Bounds names 4 fields, each a 0 and a type
  // code, for 16 bytes of floats. Pairs ends with its array length: 2 structures of two int16 make
  // 8 bytes. Kind has its length right after the string code, without the element type an array
  // needs.
  const Tag root = group(
      "", {group("ApplicationBounds",
                 {data("Bounds",
                       {dm::element::structure, 0, 4, 0, dm::element::float32, 0,
                        dm::element::float32, 0, dm::element::float32, 0, dm::element::float32},
                       std::move(rectangle))}),
           data("Pairs",
                {dm::element::array, dm::element::structure, 0, 2, 0, dm::element::int16, 0,
                 dm::element::int16, 2},
                std::move(pairs)),
           data("Kind", {dm::element::string, 2}, std::move(text)),
           group("ImageList", std::move(images))});
  return encoder.encode_file(root);
}

}  // namespace orlenta
