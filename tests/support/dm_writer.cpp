/*
 * Builds a complete DM3 or DM4 file in memory from a pattern image, for tests of a reader.
 * write_dm checks the image, turns it and the extra data into records, and has Tag_Builder make a
 * tree of Tag values from them. Encoder then walks that tree and appends the bytes. Value bytes
 * are put in the file's byte order when a tag is made, so encoding only copies them, while the
 * framing around them is big-endian in either case. The order in which tags join the tree is their
 * order in the file.
 */
#include "dm_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "image/dm_codes.h"

namespace orlenta {

namespace {

// A tag to be written: a group of entries, or data with its type codes and value bytes
// (already in the file's byte order).
struct Tag {
  // May be empty, as for the entries of a list. Its length is written in two bytes, counted in
  // bytes rather than characters.
  std::string label;
  bool is_group = false;
  // Written only when is_group is set; info and data are then ignored, and the other way round for
  // a data tag.
  std::vector<Tag> children;
  // The codes describing the layout of the data. They are kept as plain numbers because the
  // encoder writes each one big-endian, in a width that depends on the version.
  std::vector<std::uint64_t> info;
  std::vector<std::byte> data;
};

// Turns a tag tree into bytes. Two byte orders meet here: sizes, counts and type codes go through
// put_big, values through value(), which follows the option. Mixing them up would still give a
// file, but one whose tags cannot be followed.
class Encoder {
 public:
  explicit Encoder(const Dm_Write_Options& options)
      : dm4_(options.version == Dm_Version::dm4), big_(options.big_endian_values) {}

  // Value bytes of a number, in the file's byte order.
  template <typename T>
  std::vector<std::byte> value(T number) const {
    std::vector<std::byte> bytes(sizeof(T));
    std::memcpy(bytes.data(), &number, sizeof(T));
    // Reverses only when the file's order differs from the host's, so the result is the same on
    // every host: the uint16 0x1234 gives 34 12 in a little-endian file and 12 34 in a big-endian
    // one.
    if (big_ != (std::endian::native == std::endian::big)) {
      std::reverse(bytes.begin(), bytes.end());
    }
    return bytes;
  }

  // The body is encoded first because the header in front of it holds its size. The root is
  // written as a bare group body, without the kind byte and label that other groups have.
  std::vector<std::byte> encode_file(const Tag& root) const {
    std::vector<std::byte> body;
    encode_group_body(root, body);
    body.resize(body.size() + 8);  // the closing zeros the microscope software writes
    std::vector<std::byte> file;
    put_big(file, dm4_ ? dm::version_dm4 : dm::version_dm3, 4);
    // The size covers what follows this field: the four-byte order flag and the body with its
    // closing zeros. A DM3 body of 100 bytes stores 104 in a file of 112 bytes.
    put_big(file, body.size() + 4, dm4_ ? 8 : 4);
    // The flag itself is written big-endian whichever order it announces, so it can be read before
    // the order of the values is known.
    put_big(file, big_ ? 0 : dm::little_endian_flag, 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }

 private:
  // Appends the lowest `bytes` bytes of the number, highest first: 0x0102 in four bytes gives 00
  // 00 01 02. Higher bits that do not fit are dropped. The test decrements i before the body uses
  // it, so the unsigned index ends at 0 without wrapping inside the loop.
  static void put_big(std::vector<std::byte>& out, std::uint64_t number, std::size_t bytes) {
    for (std::size_t i = bytes; i-- > 0;) {
      out.push_back(static_cast<std::byte>((number >> (8 * i)) & 0xFF));
    }
  }
  // The width of counts and type codes is what changes between versions throughout the tree: four
  // bytes in DM3, eight in DM4.
  void put_count(std::vector<std::byte>& out, std::uint64_t number) const {
    put_big(out, number, dm4_ ? 8 : 4);
  }

  // Calls encode_tag for each child, which calls back here for nested groups, so the tree is
  // written depth first with children in their stored order. An empty group is valid and writes a
  // count of 0.
  void encode_group_body(const Tag& group, std::vector<std::byte>& out) const {
    out.push_back(std::byte{0});  // not sorted
    out.push_back(std::byte{1});  // open
    put_count(out, group.children.size());
    for (const Tag& tag : group.children) {
      encode_tag(tag, out);
    }
  }

  // Writes the kind, label length and label, then for DM4 the content size, then the content.
  void encode_tag(const Tag& tag, std::vector<std::byte>& out) const {
    out.push_back(static_cast<std::byte>(tag.is_group ? dm::entry_group : dm::entry_data));
    put_big(out, tag.label.size(), 2);
    for (char c : tag.label) {
      out.push_back(static_cast<std::byte>(c));
    }
    // Built apart from the output because DM4 puts its size in front of it; nested groups are
    // therefore complete before their parent's size is known.
    std::vector<std::byte> content;
    if (tag.is_group) {
      encode_group_body(tag, content);
    } else {
      for (char c : std::string_view(dm::data_marker)) {
        content.push_back(static_cast<std::byte>(c));
      }
      // The number of codes comes before the codes: 1 for a plain number, 3 for an array of
      // numbers, more for structures.
      put_count(content, tag.info.size());
      for (std::uint64_t code : tag.info) {
        put_count(content, code);
      }
      // No byte length is written for the values alone, so a reader must work it out from the
      // codes. Codes that disagree with the data would shift every tag after this one.
      content.insert(content.end(), tag.data.begin(), tag.data.end());
    }
    // Counts only the content, not the kind, the label or this field, so a reader can jump from
    // the end of the field to the next tag.
    if (dm4_) {
      put_big(out, content.size(), 8);
    }
    out.insert(out.end(), content.begin(), content.end());
  }

  bool dm4_;
  bool big_;
};

Tag group(std::string label, std::vector<Tag> children) {
  return Tag{std::move(label), true, std::move(children), {}, {}};
}

// Codes and bytes are taken as given, without a check that they agree; the caller must keep them
// in step.
Tag data(std::string label, std::vector<std::uint64_t> info, std::vector<std::byte> bytes) {
  return Tag{std::move(label), false, {}, std::move(info), std::move(bytes)};
}

// Decodes UTF-8 and stores the text as an array of uint16 values in the file's byte order. The
// loop header counts one unit per code point, whatever number of bytes that took.
Tag utf16_array(const Encoder& encoder, std::string label, std::string_view text) {
  std::vector<std::byte> bytes;
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++units) {
    // One code point of UTF-8 (up to three bytes, enough for unit symbols) to UTF-16.
    const auto lead = static_cast<unsigned char>(text[i]);
    // The value for plain ASCII, which both branches below replace for longer sequences. Their
    // bounds checks keep a sequence cut off at the end of the text from being read past it.
    std::uint16_t unit = lead;
    if (lead >= 0xE0 && i + 2 < text.size()) {
      // Takes four bits from the lead byte and six from each of the next two: E2 81 BB, the
      // superscript minus, becomes 0x207B.
      unit = static_cast<std::uint16_t>(((lead & 0x0F) << 12) |
                                        ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                                        (static_cast<unsigned char>(text[i + 2]) & 0x3F));
      i += 3;
    } else if (lead >= 0xC0 && i + 1 < text.size()) {
      // Five bits from the lead byte and six from the next: C3 85, the letter Å, becomes 0xC5.
      unit = static_cast<std::uint16_t>(((lead & 0x1F) << 6) |
                                        (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      i += 2;
    } else {
      i += 1;
    }
    std::vector<std::byte> one = encoder.value(unit);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  // The last code is the number of units, not of bytes: "1/nm" gives 4 units and 8 bytes.
  return data(std::move(label), {dm::element::array, dm::element::uint16, units}, std::move(bytes));
}

// DM describes a pixel type twice: `image` goes into the DataType tag, `element` into the type
// codes of the Data array and from there into the element size.
struct Type_Codes {
  std::int64_t image;
  std::uint64_t element;
};

// Gives nothing for a type DM cannot hold, which write_dm turns into a failure before any tag is
// made.
std::optional<Type_Codes> codes_of(Pixel_Type type) {
  switch (type) {
    case Pixel_Type::int8:
      return Type_Codes{dm::image_type::int8, dm::element::int8};
    case Pixel_Type::uint8:
      return Type_Codes{dm::image_type::uint8, dm::element::uint8};
    case Pixel_Type::int16:
      return Type_Codes{dm::image_type::int16, dm::element::int16};
    case Pixel_Type::uint16:
      return Type_Codes{dm::image_type::uint16, dm::element::uint16};
    case Pixel_Type::int32:
      return Type_Codes{dm::image_type::int32, dm::element::int32};
    case Pixel_Type::uint32:
      return Type_Codes{dm::image_type::uint32, dm::element::uint32};
    case Pixel_Type::float32:
      return Type_Codes{dm::image_type::float32, dm::element::float32};
    case Pixel_Type::float64:
      return Type_Codes{dm::image_type::float64, dm::element::float64};
    case Pixel_Type::rgb8:
      // Colour pixels are stored as an array of int32, one pixel each.
      return Type_Codes{dm::image_type::rgba, dm::element::int32};
    case Pixel_Type::rgb16:
      return std::nullopt;
  }
  return std::nullopt;
}

// Each element's bytes reversed when the file's byte order is not the native one.
std::vector<std::byte> in_file_order(std::vector<std::byte> bytes, std::size_t element_bytes,
                                     bool swap) {
  // Single bytes have no order to change. The vector is a copy, so the caller's values keep their
  // native order.
  if (swap && element_bytes > 1) {
    for (std::size_t i = 0; i + element_bytes <= bytes.size(); i += element_bytes) {
      std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                   bytes.begin() + static_cast<std::ptrdiff_t>(i + element_bytes));
    }
  }
  return bytes;
}

// The pattern as a record of the image list; colour pixels widened to four bytes.
Dm_Record pattern_record(const Dm_Image& image, const Type_Codes& codes) {
  // Width comes first, matching the packed rows: the first side is the one that varies fastest.
  // The casts rely on write_dm having checked the size.
  Dm_Record record{
      "pattern",
      {static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height)},
      codes.image,
      codes.element,
      false,
      {},
      {},
      {}};
  // Each pixel keeps its three bytes and gains an opaque fourth, so 10 20 30 becomes 10 20 30 FF.
  // The reads stay in bounds because write_dm has compared the buffer with the size.
  if (image.type == Pixel_Type::rgb8) {
    const std::size_t count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    record.values.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      record.values.insert(record.values.end(),
                           image.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i),
                           image.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
      record.values.push_back(std::byte{0xFF});
    }
  } else {
    record.values.assign(image.pixels.begin(), image.pixels.end());
  }
  // Both axes share one unit; without a calibration it is empty, while Tag_Builder::image still
  // writes the axes.
  const std::string units = image.calibration ? image.calibration->units : std::string();
  record.units = {units, units};
  return record;
}

// The colour thumbnail the microscope software stores first: a grey ramp, opaque.
Dm_Record thumbnail_record() {
  constexpr auto side = static_cast<std::uint32_t>(dm_thumbnail_side_px);
  Dm_Record record{"", {side, side}, dm::image_type::rgba, dm::element::int32, false, {}, {}, {}};
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      // The divisor is the largest x + y, here 62, so the ramp runs from 0 at the first pixel to
      // 255 at the last; x + y = 31 gives 127.
      const auto grey = static_cast<std::byte>(((x + y) * 255) / (2 * side - 2));
      record.values.insert(record.values.end(), {grey, grey, grey, std::byte{0xFF}});
    }
  }
  return record;
}

// Makes the tags of the file from plain values, using the encoder only for the byte order. The
// structure of codes and bytes is decided here and in the free functions above.
class Tag_Builder {
 public:
  explicit Tag_Builder(const Encoder& encoder) : encoder_(encoder) {}

  // The bytes written follow T, not the element code, so the two must match. That is why callers
  // spell out types such as std::int32_t{20} instead of passing a bare literal.
  template <typename T>
  Tag number(std::string label, std::uint64_t element, T value) const {
    return data(std::move(label), {element}, encoder_.value(value));
  }
  Tag flag(std::string label, bool value) const {
    return data(std::move(label), {dm::element::boolean},
                {std::byte{value ? std::uint8_t{1} : std::uint8_t{0}}});
  }
  Tag text(std::string label, std::string_view value) const {
    return utf16_array(encoder_, std::move(label), value);
  }
  // A structure of fields of one element type, as DM stores rectangles and colours.
  template <typename T>
  Tag structure(std::string label, std::uint64_t element, std::initializer_list<T> fields) const {
    // Three leading codes, then a pair for each field: a rectangle of four floats has 3 + 8 = 11
    // codes and 16 value bytes.
    std::vector<std::uint64_t> info{dm::element::structure, 0, fields.size()};
    std::vector<std::byte> bytes;
    for (T field : fields) {
      info.push_back(0);
      info.push_back(element);
      const std::vector<std::byte> one = encoder_.value(field);
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return data(std::move(label), std::move(info), std::move(bytes));
  }

  // Text of DM's older string type rather than an array of UTF-16 units.
  Tag string(std::string label, std::string_view value) const {
    // Each char is widened to one uint16 without decoding UTF-8, so this suits ASCII text. "DM"
    // gives a count of 2 and four bytes.
    std::vector<std::byte> bytes;
    for (char c : value) {
      const std::vector<std::byte> one = encoder_.value(static_cast<std::uint16_t>(c));
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return data(std::move(label), {dm::element::string, value.size()}, std::move(bytes));
  }

  Tag axis(std::string label, float origin, float scale, std::string_view units) const {
    return group(std::move(label),
                 {number("Origin", dm::element::float32, origin),
                  number("Scale", dm::element::float32, scale), text("Units", units)});
  }

  // Makes one entry of the image list from a record. `swap` tells whether the record's native
  // values must be reversed for the file; numbers made through the encoder need no such hint.
  Tag image(const Dm_Record& record, const std::optional<Pixel_Calibration>& calibration,
            bool swap) const {
    std::vector<Tag> axes;
    std::vector<Tag> sides;
    std::uint64_t elements = 1;
    for (std::size_t i = 0; i < record.sides.size(); ++i) {
      // The calibration covers the first two sides only. A third side, such as the energy axis of
      // a spectrum image, and records without a calibration get origin 0 and scale 1.
      const bool planar = i < 2 && calibration;
      const double origin = planar && calibration->origin
                                ? (i == 0 ? calibration->origin->x_px : calibration->origin->y_px)
                                : 0.0;
      const double scale = planar ? (i == 0 ? calibration->scale_x : calibration->scale_y) : 1.0;
      axes.push_back(axis("", static_cast<float>(origin), static_cast<float>(scale),
                          i < record.units.size() ? record.units[i] : std::string()));
      sides.push_back(number("", dm::element::uint32, record.sides[i]));
      // The product of the sides is the length of the Data array: sides 4, 3 and 10 give 120.
      elements *= record.sides[i];
    }
    const std::size_t element_bytes = dm::element_bytes(record.element);
    std::vector<std::uint64_t> info{dm::element::array, record.element, elements};
    // A complex value is a structure of two fields, and `elements` still counts whole values.
    // element_bytes stays the size of one component, so swapping reverses each part in place and
    // keeps their order.
    if (record.complex) {
      info = {dm::element::array,
              dm::element::structure,
              0,
              2,
              0,
              record.element,
              0,
              record.element,
              elements};
    }
    std::vector<Tag> image_data;
    image_data.push_back(group(
        "Calibrations", {axis("Brightness", 0.0F, 1.0F, ""), group("Dimension", std::move(axes)),
                         flag("DisplayCalibratedUnits", true)}));
    // Colour pixels keep their bytes in storage order whatever the file's byte order.
    const bool colour =
        record.type_code == dm::image_type::rgb || record.type_code == dm::image_type::rgba;
    image_data.push_back(data("Data", std::move(info),
                              in_file_order(record.values, element_bytes, swap && !colour)));
    image_data.push_back(
        number("DataType", dm::element::int32, static_cast<std::int32_t>(record.type_code)));
    image_data.push_back(group("Dimensions", std::move(sides)));
    // The bytes of a whole value, so a complex float32 record gives 8, twice its component size.
    image_data.push_back(
        number("PixelDepth", dm::element::uint32,
               static_cast<std::uint32_t>(element_bytes * (record.complex ? 2 : 1))));
    std::vector<Tag> image_tags;
    // Left out for an empty format, as for the pattern and the thumbnail, so only records that
    // name a format carry this group.
    if (!record.format.empty()) {
      image_tags.push_back(group("Meta Data", {text("Format", record.format), text("Signal", "")}));
    }
    image_tags.push_back(group("Microscope Info",
                               {text("Operator", "Orlenta"), text("Imaging Mode", "DIFFRACTION")}));
    return group("", {group("ImageData", std::move(image_data)),
                      group("ImageTags", std::move(image_tags)), text("Name", record.name),
                      group("UniqueID", {number("", dm::element::uint32, 2061138553U),
                                         number("", dm::element::uint32, 864298888U)})});
  }

  // How the document shows data image `source` of the source list.
  Tag display(int source, std::uint32_t side) const {
    std::vector<std::byte> clut;
    // An array whose elements are structures of three int16 fields: 4 + 6 + 1 = 11 codes, the last
    // being the 256 entries, followed by 1536 value bytes.
    std::vector<std::uint64_t> clut_info{dm::element::array, dm::element::structure, 0, 3};
    for (int f = 0; f < 3; ++f) {
      clut_info.insert(clut_info.end(), {0, dm::element::int16});
    }
    constexpr int clut_entries = 256;
    clut_info.push_back(clut_entries);
    for (int level = 0; level < clut_entries; ++level) {
      for (int f = 0; f < 3; ++f) {
        // Multiplying by 257 spreads 0 to 255 over the full 16 bits. Levels from 128 wrap to
        // negative int16 values with the same bits: 255 gives 65535, stored as -1.
        const std::vector<std::byte> one = encoder_.value(static_cast<std::int16_t>(level * 257));
        clut.insert(clut.end(), one.begin(), one.end());
      }
    }
    const auto extent = static_cast<float>(side);
    return group(
        "", {group("AnnotationGroupList", {}),
             number("AnnotationType", dm::element::int32, std::int32_t{20}),
             structure<std::int16_t>("BackgroundColor", dm::element::int16, {-1, -1, -1}),
             group("ImageDisplayInfo",
                   {number("Brightness", dm::element::float32, 0.5F),
                    data("CLUT", std::move(clut_info), std::move(clut)),
                    text("CLUTName", "Greyscale"), number("Contrast", dm::element::float32, 0.5F),
                    group("DimensionLabels", {text("", "")}),
                    number("HighLimit", dm::element::float32, 4760.0F),
                    number("LowLimit", dm::element::float32, -5.0F)}),
             number("ImageDisplayType", dm::element::int32, std::int32_t{1}),
             number("ImageSource", dm::element::uint32, static_cast<std::uint32_t>(source)),
             structure<float>("Rectangle", dm::element::float32, {0.0F, 0.0F, extent, extent}),
             number("UniqueID", dm::element::uint32, std::uint32_t{8})});
  }

  // image_index is a position in the whole image list, so it must already count the thumbnail when
  // there is one.
  Tag source(std::size_t image_index) const {
    return group(
        "", {text("ClassName", "ImageSource:Simple"),
             group("Id", {number("", dm::element::uint32, std::uint32_t{0})}),
             number("ImageRef", dm::element::uint32, static_cast<std::uint32_t>(image_index))});
  }

 private:
  // Held by reference, so the encoder must outlive the builder; write_dm declares it first.
  const Encoder& encoder_;
};

}  // namespace

Result<std::vector<std::byte>> write_dm(const Dm_Image& image, const Dm_Write_Options& options) {
  // Comes before all else because the later casts to unsigned and the product of the sides rely on
  // a checked size.
  if (Status size = check_image_size(image.width, image.height); !size) {
    return failure(size.error());
  }
  const std::optional<Type_Codes> codes = codes_of(image.type);
  if (!codes) {
    return failure("DM files hold no " + std::string(pixel_type_name(image.type)) + " pixels");
  }
  const std::size_t count =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.pixels.size() != count * pixel_type_bytes(image.type)) {
    return failure("the pixel buffer does not match the size");
  }
  const Encoder encoder(options);
  const Tag_Builder build(encoder);
  // The same test as in Encoder::value, needed because pixel values are reversed in bulk rather
  // than passed through the encoder one by one.
  const bool swap = options.big_endian_values != (std::endian::native == std::endian::big);

  // The image list: the thumbnail, the pattern, then the other data images.
  std::vector<Tag> images;
  // The position of the pattern in the image list, added to each entry of the order below.
  const std::size_t first_data = options.thumbnail ? 1 : 0;
  if (options.thumbnail) {
    images.push_back(build.image(thumbnail_record(), {}, swap));
  }
  images.push_back(build.image(pattern_record(image, *codes), image.calibration, swap));
  for (const Dm_Record& record : options.more) {
    images.push_back(build.image(record, {}, swap));
  }
  std::vector<int> order = options.source_order;
  if (order.empty()) {
    // With two records in `more` the default order is 0, 1, 2, where 0 is the pattern.
    for (std::size_t i = 0; i <= options.more.size(); ++i) {
      order.push_back(static_cast<int>(i));
    }
  }
  std::vector<Tag> documents;
  std::vector<Tag> sources;
  // Document i shows source i, and source i names the image. For the order 1, 0 with a thumbnail,
  // the sources refer to images 2 and 1, so the first document shows the first extra record.
  for (std::size_t i = 0; i < order.size(); ++i) {
    documents.push_back(
        build.display(static_cast<int>(i), static_cast<std::uint32_t>(image.width)));
    sources.push_back(build.source(first_data + static_cast<std::size_t>(order[i])));
  }
  std::vector<Tag> root{
      build.structure<std::int32_t>("ApplicationBounds", dm::element::int32, {0, 0, 701, 1276}),
      group("DocumentObjectList", std::move(documents)),
      group("DocumentTags", {build.string("Kind", "DM")}),
      build.flag("HasWindowPosition", true),
      group("Image Behavior",
            {build.flag("DoIntegralZoom", false),
             build.structure<float>("ImageDisplayBounds", dm::element::float32,
                                    {0.0F, 0.0F, 428.0F, 428.0F}),
             group("UnscaledTransform",
                   {build.structure<float>("Offset", dm::element::float32, {0.0F, 0.0F}),
                    build.structure<float>("Scale", dm::element::float32, {1.0F, 1.0F})})}),
      group("ImageList", std::move(images))};
  // Without this list the documents still carry their ImageSource numbers, but nothing in the file
  // links those to images.
  if (options.source_list) {
    root.push_back(group("ImageSourceList", std::move(sources)));
  }
  root.push_back(build.flag("InImageMode", true));
  root.push_back(group(
      "MinVersionList",
      {group("", {build.number("RequiredVersion", dm::element::int32, std::int32_t{50659328})})}));
  root.push_back(build.number("NextDocumentObjectID", dm::element::int32, std::int32_t{10}));
  root.push_back(group(
      "PageSetup",
      {build.structure<std::int32_t>("General", dm::element::int32,
                                     {1, 1000, 8500, 11000, 1000, 1000, -1000, -1000}),
       data("Win32", {dm::element::array, dm::element::uint8, 4}, std::vector<std::byte>(4))}));
  // ImageIndex 0 holds because the thumbnail was pushed first into the image list; the source size
  // is that of the pattern, not of the thumbnail.
  if (options.thumbnail) {
    root.push_back(
        group("Thumbnails",
              {group("", {build.number("ImageIndex", dm::element::uint32, std::uint32_t{0}),
                          build.structure<std::int32_t>("SourceSize_Pixels", dm::element::int32,
                                                        {image.width, image.height})})}));
  }
  root.push_back(
      build.structure<std::int32_t>("WindowPosition", dm::element::int32, {30, 482, 352, 804}));
  // The root's label is empty and is not written, since encode_file starts at the group body.
  return encoder.encode_file(group("", std::move(root)));
}

}  // namespace orlenta
