/*
 * Reads one diffraction pattern from the bytes of a DM3 or DM4 file. read_dm checks the header,
 * lets Tag_Parser build a tree of entries that only locate their values, and then looks up image
 * list, sides, type and calibration in that tree by label. Tag structure is read as big-endian
 * throughout, while the values follow the byte order the header states, which is why the helpers
 * take both the file and big_endian. The helpers treat an absent or unsuitable entry as no value,
 * and read_dm decides which of these make the read fail.
 */
#include "image/dm_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/dm_codes.h"
#include "image/pixel_conversion.h"

namespace orlenta {

namespace {

// Limits far above any real file, so that a damaged one cannot nest or branch without bound.
constexpr int max_depth = 64;
// Counted over the whole file and not per group: 262144 entries.
constexpr std::size_t max_entries = 1 << 18;
// Caps the type codes of one data entry, and so the memory its info list can take.
constexpr std::uint64_t max_info_values = 4096;
// The fewest bytes one entry can take: kind, label length and an empty group of DM3.
constexpr std::size_t min_entry_bytes = 9;

// One entry of the tag tree; the values of a data entry stay in the file and are only located.
struct Entry {
  // Labels may be empty or repeated; child() returns the first that matches.
  std::string label;
  bool is_group = false;
  std::vector<Entry> children;
  // The type codes of a data entry: info[0] is the element type, and the meaning of the rest
  // depends on it (see data_size). Empty for a group.
  std::vector<std::uint64_t> info;
  // Counted from the start of the file, not from the entry. The parser has checked that
  // data_offset + data_bytes stays within the file, and the readers below rely on that.
  std::size_t data_offset = 0;
  std::size_t data_bytes = 0;
};

// Recursive descent over the tag tree with one read position that only moves forward. Every step
// compares what it is about to take with remaining() first, so pos_ never passes the end of the
// file. After a failure the tree is only partly filled and must not be used.
class Tag_Parser {
 public:
  Tag_Parser(std::span<const std::byte> file, std::size_t start, bool dm4)
      : file_(file), pos_(start), count_bytes_(dm4 ? 8 : 4), dm4_(dm4) {}

  bool parse_root(Entry& root) {
    root.is_group = true;
    return parse_group(root, 0);
  }
  const std::string& error() const { return error_; }

 private:
  // The subtraction would wrap if pos_ passed the end; read_dm ensures that the start position
  // lies within the file.
  std::size_t remaining() const { return file_.size() - pos_; }

  // Keeps the first reason only, with the position where it arose. Returns false so that a caller
  // can report and leave in one statement.
  bool fail_with(std::string reason) {
    if (error_.empty()) {
      error_ = std::move(reason) + " (at byte " + std::to_string(pos_) + ")";
    }
    return false;
  }

  // Leaves the position unchanged on failure. The value holds eight bytes, the widest count used
  // here. The bytes 00 00 01 02 give 258.
  bool read_big(std::size_t bytes, std::uint64_t& value) {
    if (remaining() < bytes) {
      return fail_with("the file ends inside a tag");
    }
    value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      value = (value << 8) | std::to_integer<std::uint64_t>(file_[pos_ + i]);
    }
    pos_ += bytes;
    return true;
  }

  bool read_count(std::uint64_t& value) { return read_big(count_bytes_, value); }

  bool parse_group(Entry& group, int depth) {
    if (depth > max_depth) {
      return fail_with("the tags nest too deeply");
    }
    std::uint64_t sorted = 0;
    std::uint64_t open = 0;
    std::uint64_t count = 0;
    // The first two bytes are read only to move past them; nothing below depends on their values.
    if (!read_big(1, sorted) || !read_big(1, open) || !read_count(count)) {
      return false;
    }
    // Checked before any child is made, so that a damaged count cannot start a huge loop: with 900
    // bytes left, at most 100 entries are accepted.
    if (count > remaining() / min_entry_bytes) {
      return fail_with("a tag group declares " + std::to_string(count) +
                       " entries, more than the file can hold");
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      if (++entries_ > max_entries) {
        return fail_with("the file holds too many tags");
      }
      // The child is filled in place. The reference stays valid during the call, because
      // parse_entry adds only to the child's own list and not to this one.
      group.children.emplace_back();
      if (!parse_entry(group.children.back(), depth)) {
        return false;
      }
    }
    return true;
  }

  bool parse_entry(Entry& entry, int depth) {
    std::uint64_t kind = 0;
    std::uint64_t label_length = 0;
    if (!read_big(1, kind) || !read_big(2, label_length)) {
      return false;
    }
    if (label_length > remaining()) {
      return fail_with("a tag label runs past the end of the file");
    }
    entry.label.assign(reinterpret_cast<const char*>(file_.data() + pos_), label_length);
    pos_ += label_length;
    // DM4 states the size of each entry here. It is only checked against the file; the position
    // still advances by what the entry's contents take.
    if (dm4_) {
      std::uint64_t size = 0;
      if (!read_count(size)) {
        return false;
      }
      if (size > remaining()) {
        return fail_with("a tag declares " + std::to_string(size) +
                         " bytes, more than the file holds");
      }
    }
    if (kind == dm::entry_group) {
      entry.is_group = true;
      return parse_group(entry, depth + 1);
    }
    if (kind == dm::entry_data) {
      return parse_data(entry);
    }
    return fail_with("a tag of unknown kind " + std::to_string(kind));
  }

  bool parse_data(Entry& entry) {
    // The length is tested first, since memcmp would otherwise read past the end of the file.
    if (remaining() < 4 || std::memcmp(file_.data() + pos_, dm::data_marker, 4) != 0) {
      return fail_with("a data tag lacks its marker");
    }
    pos_ += 4;
    std::uint64_t count = 0;
    if (!read_count(count)) {
      return false;
    }
    // Dividing the remaining bytes avoids an overflow in count * count_bytes_. Refusing zero
    // guarantees that data_size can read info[0].
    if (count == 0 || count > max_info_values || count > remaining() / count_bytes_) {
      return fail_with("a data tag declares " + std::to_string(count) + " type codes");
    }
    entry.info.resize(count);
    for (std::uint64_t& value : entry.info) {
      if (!read_count(value)) {
        return false;
      }
    }
    std::uint64_t bytes = 0;
    if (!data_size(entry.info, bytes)) {
      return false;
    }
    // Needed for simple types and single structures, whose size data_size does not compare with
    // the file.
    if (bytes > remaining()) {
      return fail_with("a data tag declares " + std::to_string(bytes) +
                       " bytes, more than the file holds");
    }
    // The values are stepped over, not copied; scalar(), utf16_text() and the pixel conversion
    // read them later from the file.
    entry.data_offset = pos_;
    entry.data_bytes = bytes;
    pos_ += bytes;
    return true;
  }

  // The bytes of the fields of a structure whose field count sits at info[at]; `next` is set
  // to the position after its field list.
  bool struct_size(const std::vector<std::uint64_t>& info, std::size_t at, std::uint64_t& bytes,
                   std::size_t& next) {
    // Also keeps info.size() - at - 1 below from wrapping around.
    if (info.size() <= at) {
      return fail_with("a structure tag lacks its field count");
    }
    const std::uint64_t fields = info[at];
    // Each field takes two codes, of which the second is its element type.
    if (fields > (info.size() - at - 1) / 2) {
      return fail_with("a structure tag declares more fields than its type codes");
    }
    bytes = 0;
    for (std::uint64_t f = 0; f < fields; ++f) {
      const std::size_t field_bytes = dm::element_bytes(info[at + 2 + 2 * f]);
      if (field_bytes == 0) {
        return fail_with("a structure field has an unknown type");
      }
      // Cannot overflow: the type codes are capped at max_info_values and a field has at most
      // eight bytes.
      bytes += field_bytes;
    }
    next = at + 1 + 2 * static_cast<std::size_t>(fields);
    return true;
  }

  // Works out the size of the values from the type codes alone. An array of structures with the
  // codes 20, 15, 0, 2, 0, 6, 0, 6, 100 has two float32 fields, so 8 bytes per element; the field
  // list ends at index 8, where the length 100 stands, and the data takes 800 bytes.
  bool data_size(const std::vector<std::uint64_t>& info, std::uint64_t& bytes) {
    const std::uint64_t type = info[0];
    if (const std::size_t simple = dm::element_bytes(type); simple != 0) {
      bytes = simple;
      return true;
    }
    if (type == dm::element::string) {
      // Text takes two bytes per character; halving the remaining bytes keeps the doubling below
      // from overflowing.
      if (info.size() < 2 || info[1] > remaining() / 2) {
        return fail_with("a text tag declares more characters than the file holds");
      }
      bytes = 2 * info[1];
      return true;
    }
    if (type == dm::element::structure) {
      std::size_t next = 0;
      // The field count is at index 2 here but at 3 inside an array, where the array's own code
      // comes first. Nothing follows the field list, so next is not used.
      return struct_size(info, 2, bytes, next);
    }
    if (type == dm::element::array) {
      if (info.size() < 3) {
        return fail_with("an array tag lacks its element type or length");
      }
      std::uint64_t element = dm::element_bytes(info[1]);
      std::size_t count_at = 2;
      if (info[1] == dm::element::structure) {
        if (!struct_size(info, 3, element, count_at)) {
          return false;
        }
      }
      // Element size 0 means text, a nested array, an unknown type or a structure without fields.
      // Refusing it also prevents a division by zero in the length check.
      if (element == 0 || info.size() <= count_at) {
        return fail_with("an array tag has an element type it cannot hold");
      }
      const std::uint64_t count = info[count_at];
      if (count > remaining() / element) {
        return fail_with("an array tag declares " + std::to_string(count) +
                         " elements, more than the file holds");
      }
      bytes = count * element;
      return true;
    }
    return fail_with("a data tag of unknown type " + std::to_string(type));
  }

  std::span<const std::byte> file_;
  std::size_t pos_;
  std::size_t count_bytes_;
  bool dm4_;
  std::size_t entries_ = 0;
  std::string error_;
};

// Exact, case-sensitive search among the direct children; null when there is none. The pointer
// leads into the tree, so it is valid only while the tree lives unchanged.
const Entry* child(const Entry& group, std::string_view label) {
  for (const Entry& entry : group.children) {
    if (entry.label == label) {
      return &entry;
    }
  }
  return nullptr;
}

// Reads a single simple value of a data tag, whatever its element type.
bool scalar(std::span<const std::byte> file, bool big_endian, const Entry* entry, double& value) {
  // A null entry is accepted, so that the result of child() can be passed straight in. On failure
  // the value is left as it was.
  if (entry == nullptr || entry->is_group || entry->info.size() != 1) {
    return false;
  }
  const std::size_t bytes = dm::element_bytes(entry->info[0]);
  if (bytes == 0 || bytes != entry->data_bytes) {
    return false;
  }
  // Stays in force for uint8 and boolean, which reach the default case; both are read as one
  // unsigned byte.
  Pixel_Type type = Pixel_Type::uint8;
  switch (entry->info[0]) {
    case dm::element::int16:
      type = Pixel_Type::int16;
      break;
    case dm::element::int32:
      type = Pixel_Type::int32;
      break;
    case dm::element::uint16:
      type = Pixel_Type::uint16;
      break;
    case dm::element::uint32:
      type = Pixel_Type::uint32;
      break;
    case dm::element::float32:
      type = Pixel_Type::float32;
      break;
    case dm::element::int8:
      type = Pixel_Type::int8;
      break;
    case dm::element::int64:
    // Assembled byte by byte from the most significant one, which is the last byte of a
    // little-endian file. This gives the same result whatever the machine's own byte order.
    case dm::element::uint64: {
      std::uint64_t raw = 0;
      for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = big_endian ? i : 7 - i;
        raw = (raw << 8) | std::to_integer<std::uint64_t>(file[entry->data_offset + at]);
      }
      value = entry->info[0] == dm::element::int64
                  ? static_cast<double>(static_cast<std::int64_t>(raw))
                  : static_cast<double>(raw);
      return true;
    }
    default:
      break;
  }
  float converted = 0.0F;
  if (entry->info[0] == dm::element::float64) {
    // Kept in double: a calibration loses nothing.
    std::byte bytes8[8];
    std::memcpy(bytes8, file.data() + entry->data_offset, 8);
    // The bytes are turned round only when the file's order differs from the machine's.
    if (big_endian != (std::endian::native == std::endian::big)) {
      std::reverse(bytes8, bytes8 + 8);
    }
    std::memcpy(&value, bytes8, 8);
    return true;
  }
  convert_pixels({type, big_endian, 0}, file.data() + entry->data_offset, 1, &converted);
  value = converted;
  return true;
}

// Text stored as an array of UTF-16 code units, as DM stores units; as UTF-8.
std::string utf16_text(std::span<const std::byte> file, bool big_endian, const Entry* entry) {
  std::string text;
  // Exactly three codes are expected: array, uint16 and length. Anything else gives an empty text,
  // which callers treat as not stated.
  if (entry == nullptr || entry->is_group || entry->info.size() != 3 ||
      entry->info[0] != dm::element::array || entry->info[1] != dm::element::uint16) {
    return text;
  }
  for (std::size_t i = 0; i + 1 < entry->data_bytes; i += 2) {
    const auto first = std::to_integer<unsigned>(file[entry->data_offset + i]);
    const auto second = std::to_integer<unsigned>(file[entry->data_offset + i + 1]);
    const unsigned unit = big_endian ? (first << 8) | second : (second << 8) | first;
    if (unit < 0x80) {
      text += static_cast<char>(unit);
    } else if (unit < 0x800) {
      // Two-byte form: the unit 0x00C5 becomes C3 85.
      text += static_cast<char>(0xC0 | (unit >> 6));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit >= 0xD800 && unit < 0xE000) {
      text += '?';  // half of a surrogate pair: no unit symbol needs one
    } else {
      // Three-byte form: the unit 0x212B becomes E2 84 AB.
      text += static_cast<char>(0xE0 | (unit >> 12));
      text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return text;
}

// The pixel layout of a DM image type; false for types an analysis cannot use (complex).
bool image_layout(std::int64_t code, bool big_endian, Pixel_Layout& layout) {
  layout = {Pixel_Type::uint8, big_endian, 0};
  switch (code) {
    case dm::image_type::int16:
      layout.type = Pixel_Type::int16;
      return true;
    case dm::image_type::float32:
      layout.type = Pixel_Type::float32;
      return true;
    case dm::image_type::uint8:
    // Binary images are read as one byte per pixel, like uint8.
    case dm::image_type::binary:
      layout.type = Pixel_Type::uint8;
      return true;
    case dm::image_type::int32:
      layout.type = Pixel_Type::int32;
      return true;
    case dm::image_type::int8:
      layout.type = Pixel_Type::int8;
      return true;
    case dm::image_type::uint16:
      layout.type = Pixel_Type::uint16;
      return true;
    case dm::image_type::uint32:
      layout.type = Pixel_Type::uint32;
      return true;
    case dm::image_type::float64:
      layout.type = Pixel_Type::float64;
      return true;
    case dm::image_type::rgb:
    case dm::image_type::rgba:
      // Colour pixels take four bytes, red, green, blue and an unused one in storage order.
      layout = {Pixel_Type::rgb8, false, 4};
      return true;
    default:
      return false;
  }
}

// A whole number stored in any numeric type; nothing for a fraction, a non-finite value or one
// beyond what a double holds exactly (so that no cast can overflow).
std::optional<std::int64_t> whole_number(std::span<const std::byte> file, bool big_endian,
                                         const Entry* entry) {
  constexpr double exact_limit = 9007199254740992.0;  // 2^53
  double value = 0;
  if (!scalar(file, big_endian, entry, value) || !std::isfinite(value) ||
      std::abs(value) > exact_limit || value != std::floor(value)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

// Only the first entry with the label counts: if that one holds data, the group is taken as
// absent.
const Entry* group_child(const Entry& group, std::string_view label) {
  const Entry* found = child(group, label);
  return found != nullptr && found->is_group ? found : nullptr;
}

// The image-list indices the root's Thumbnails group names: the small colour pictures the
// microscope software stores before the data.
std::vector<std::int64_t> thumbnail_indices(std::span<const std::byte> file, bool big_endian,
                                            const Entry& root) {
  std::vector<std::int64_t> indices;
  if (const Entry* thumbnails = group_child(root, "Thumbnails")) {
    for (const Entry& thumbnail : thumbnails->children) {
      if (thumbnail.is_group) {
        if (auto index = whole_number(file, big_endian, child(thumbnail, "ImageIndex"))) {
          indices.push_back(*index);
        }
      }
    }
  }
  return indices;
}

// The data images in the order the file lists them: by its image source list, else in the
// order of the image list; thumbnails left out.
std::vector<std::size_t> listed_images(std::span<const std::byte> file, bool big_endian,
                                       const Entry& root, std::size_t image_count) {
  const std::vector<std::int64_t> thumbnails = thumbnail_indices(file, big_endian, root);
  std::vector<std::size_t> listed;
  // Keeps the order of the calls and drops thumbnails, repeats and indices outside the image list.
  // With two images and thumbnail 0, the references 1, 0, 1 leave just image 1.
  auto add = [&](std::int64_t index) {
    const bool is_thumbnail =
        std::find(thumbnails.begin(), thumbnails.end(), index) != thumbnails.end();
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index >= 0 && static_cast<std::uint64_t>(index) < image_count && !is_thumbnail &&
        std::find(listed.begin(), listed.end(), static_cast<std::size_t>(index)) == listed.end()) {
      listed.push_back(static_cast<std::size_t>(index));
    }
  };
  if (const Entry* sources = group_child(root, "ImageSourceList")) {
    for (const Entry& source : sources->children) {
      if (source.is_group) {
        if (auto index = whole_number(file, big_endian, child(source, "ImageRef"))) {
          add(*index);
        }
      }
    }
  }
  // Also reached when the source list exists but names nothing usable, such as thumbnails only.
  if (listed.empty()) {
    for (std::size_t i = 0; i < image_count; ++i) {
      add(static_cast<std::int64_t>(i));
    }
  }
  return listed;
}

// The Format the acquisition states in ImageTags: "Image", "Diffraction", "Spectrum",
// "Spectrum image"; empty when it states none.
std::string acquisition_format(std::span<const std::byte> file, bool big_endian,
                               const Entry& image) {
  const Entry* tags = group_child(image, "ImageTags");
  const Entry* meta = tags != nullptr ? group_child(*tags, "Meta Data") : nullptr;
  return meta != nullptr ? utf16_text(file, big_endian, child(*meta, "Format")) : std::string();
}

bool is_complex(std::int64_t type_code) {
  return type_code == dm::image_type::complex64 || type_code == dm::image_type::complex128 ||
         type_code == dm::image_type::packed_complex;
}

// One axis of an image's calibration as stored.
struct Axis_Calibration {
  double origin = 0.0;
  double scale = 0.0;
  std::string units;
  bool has_origin = false;
};

// Gives one element per entry of the Dimension group, even for an axis that cannot be read, so
// that index 0 stays the first axis and index 1 the second. A missing group gives an empty list.
std::vector<Axis_Calibration> axis_calibrations(std::span<const std::byte> file, bool big_endian,
                                                const Entry& image_data) {
  std::vector<Axis_Calibration> axes;
  const Entry* calibrations = group_child(image_data, "Calibrations");
  const Entry* dimension =
      calibrations != nullptr ? group_child(*calibrations, "Dimension") : nullptr;
  if (dimension == nullptr) {
    return axes;
  }
  for (const Entry& axis : dimension->children) {
    Axis_Calibration read;
    if (axis.is_group) {
      // An origin that is absent or not finite is marked as such, because 0 is itself a valid
      // origin.
      read.has_origin = scalar(file, big_endian, child(axis, "Origin"), read.origin) &&
                        std::isfinite(read.origin);
      if (!scalar(file, big_endian, child(axis, "Scale"), read.scale)) {
        read.scale = 0.0;
      }
      read.units = utf16_text(file, big_endian, child(axis, "Units"));
    }
    axes.push_back(std::move(read));
  }
  return axes;
}

// The calibration of a plane from its first two axes; an image without calibration stores
// scale 1 and no units, and has none.
std::optional<Pixel_Calibration> plane_calibration(const std::vector<Axis_Calibration>& axes) {
  if (axes.size() < 2) {
    return std::nullopt;
  }
  const Axis_Calibration& x = axes[0];
  const Axis_Calibration& y = axes[1];
  // Negative scales pass here; only zero and non-finite ones are refused. The units are those of
  // the first axis, since plane_of has already turned away axes whose stated units differ.
  if (x.units.empty() || !std::isfinite(x.scale) || !std::isfinite(y.scale) || x.scale == 0.0 ||
      y.scale == 0.0) {
    return std::nullopt;
  }
  Pixel_Calibration calibration{x.scale, y.scale, x.units};
  // The origin is kept only when both axes state one; a single one would not fix a point in the
  // plane.
  if (x.has_origin && y.has_origin) {
    calibration.origin = Calibration_Origin{x.origin, y.origin};
  }
  return calibration;
}

// One data image of the file, located and checked to be a single plane of intensities.
struct Plane {
  // Both pointers lead into the parsed tree, so the root entry must outlive the plane.
  const Entry* data = nullptr;
  const Entry* image_data = nullptr;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t type_code = 0;
};

std::string sides_text(const std::vector<std::int64_t>& sides) {
  std::string text;
  for (std::int64_t side : sides) {
    text += (text.empty() ? "" : " x ") + std::to_string(side);
  }
  return text;
}

// Locates the parts of one image and refuses what is not a single plane. The checks run from the
// stated format through the number of sides to the value type and the axis units, so the message
// names the first of these that rules the data out.
Result<Plane> plane_of(std::span<const std::byte> file, bool big_endian, const Entry& image) {
  const Entry* image_data = image.is_group ? group_child(image, "ImageData") : nullptr;
  const Entry* data = image_data != nullptr ? child(*image_data, "Data") : nullptr;
  const Entry* dimensions =
      image_data != nullptr ? group_child(*image_data, "Dimensions") : nullptr;
  const std::optional<std::int64_t> type_code =
      image_data != nullptr ? whole_number(file, big_endian, child(*image_data, "DataType"))
                            : std::nullopt;
  if (data == nullptr || data->is_group || dimensions == nullptr || !type_code) {
    return failure("the image lacks its data, dimensions or type");
  }
  std::vector<std::int64_t> sides;
  // The sides are taken in stored order, whatever their labels: width first, then height.
  for (const Entry& side : dimensions->children) {
    const std::optional<std::int64_t> value = whole_number(file, big_endian, &side);
    // A side of 0 passes here; read_dm hands both sides to check_image_size.
    if (!value || *value < 0) {
      return failure("the image has a dimension that is no size");
    }
    sides.push_back(*value);
  }
  std::string format = acquisition_format(file, big_endian, image);
  std::transform(format.begin(), format.end(), format.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  // The prefix covers "spectrum" as well as "spectrum image", in any case of letters after the
  // step above.
  if (format.starts_with("spectrum")) {
    return failure("the data is a " + format + " (" + sides_text(sides) +
                   " values), not a diffraction pattern");
  }
  if (sides.size() < 2 || sides[0] == 1 || sides[1] == 1) {
    return failure("the data is one-dimensional (" + sides_text(sides) +
                   " values, a spectrum or a profile), not a diffraction pattern");
  }
  // A third side of 1 is still one plane: 512 x 512 x 1 is accepted, while 512 x 512 x 20 is
  // reported as a stack of 20 planes.
  if (sides.size() > 3 || (sides.size() == 3 && sides[2] != 1)) {
    std::vector<std::int64_t> planes(sides.begin() + 2, sides.end());
    return failure("the data is a stack of " + sides_text(planes) + " planes of " +
                   std::to_string(sides[0]) + " x " + std::to_string(sides[1]) +
                   ", not a single diffraction pattern");
  }
  if (is_complex(*type_code)) {
    return failure("the image holds complex values (DM type " + std::to_string(*type_code) +
                   "), not intensities");
  }
  const std::vector<Axis_Calibration> axes = axis_calibrations(file, big_endian, *image_data);
  // Units are compared only when both axes state them; one blank axis does not rule the image out.
  if (axes.size() >= 2 && !axes[0].units.empty() && !axes[1].units.empty() &&
      axes[0].units != axes[1].units) {
    return failure("the image's axes have different units (" + axes[0].units + " and " +
                   axes[1].units + "): a spectrum image or a line scan, not a pattern");
  }
  return Plane{data, image_data, sides[0], sides[1], *type_code};
}

std::string image_name(std::span<const std::byte> file, bool big_endian, const Entry& image) {
  return image.is_group ? utf16_text(file, big_endian, child(image, "Name")) : std::string();
}

}  // namespace

bool looks_like_dm(std::span<const std::byte> file) {
  if (file.size() < 4) {
    return false;
  }
  // Together the four bytes are the version as a big-endian number, so 00 00 00 03 is DM3 and 00
  // 00 00 04 is DM4.
  const bool leading_zeros =
      file[0] == std::byte{0} && file[1] == std::byte{0} && file[2] == std::byte{0};
  return leading_zeros && (std::to_integer<std::uint32_t>(file[3]) == dm::version_dm3 ||
                           std::to_integer<std::uint32_t>(file[3]) == dm::version_dm4);
}

Result<Pattern_Image> read_dm(std::span<const std::byte> file) {
  if (!looks_like_dm(file)) {
    return failure("not a DM3 or DM4 file");
  }
  const bool dm4 = std::to_integer<std::uint32_t>(file[3]) == dm::version_dm4;
  const std::size_t length_bytes = dm4 ? 8 : 4;
  // Version, length and byte order take 12 bytes in DM3 and 16 in DM4. The tag tree starts right
  // after them.
  const std::size_t header_bytes = 4 + length_bytes + 4;
  if (file.size() < header_bytes) {
    return failure("the file ends inside its header");
  }
  std::uint64_t declared = 0;
  for (std::size_t i = 0; i < length_bytes; ++i) {
    declared = (declared << 8) | std::to_integer<std::uint64_t>(file[4 + i]);
  }
  // A declared length smaller than the file is accepted; only one beyond its end is taken as a
  // sign of truncation.
  if (declared > file.size()) {
    return failure("the header declares " + std::to_string(declared) + " bytes, but the file has " +
                   std::to_string(file.size()) + " (truncated?)");
  }
  std::uint32_t order = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // The flag itself is read as big-endian, whichever order it announces for the values.
    order = (order << 8) | std::to_integer<std::uint32_t>(file[4 + length_bytes + i]);
  }
  if (order > dm::little_endian_flag) {
    return failure("the header states an unknown byte order " + std::to_string(order));
  }
  const bool big_endian = order != dm::little_endian_flag;

  // Every Entry pointer used below leads into this tree, so it has to stay in place and unchanged
  // until the image is built.
  Entry root;
  Tag_Parser parser(file, header_bytes, dm4);
  if (!parser.parse_root(root)) {
    return failure(parser.error());
  }

  const Entry* list = group_child(root, "ImageList");
  if (list == nullptr) {
    return failure("the file holds no image list");
  }
  const std::vector<std::size_t> listed =
      listed_images(file, big_endian, root, list->children.size());
  if (listed.empty()) {
    return failure("the file holds no image but its thumbnail");
  }
  // Only the first listed image is tried. If it turns out to be a spectrum or a stack, the read
  // fails with that reason instead of moving on to the next one.
  const Entry& chosen = list->children[listed.front()];
  Result<Plane> plane = plane_of(file, big_endian, chosen);
  if (!plane) {
    return failure(plane.error());
  }
  const Plane& best = *plane;
  // Comes before the sides are multiplied and cast to int below.
  if (Status size = check_image_size(best.width, best.height); !size) {
    return failure(size.error());
  }
  Pixel_Layout layout;
  if (!image_layout(best.type_code, big_endian, layout)) {
    return failure("the image has a pixel type that cannot be analysed (DM type " +
                   std::to_string(best.type_code) + ")");
  }
  const std::size_t count =
      static_cast<std::size_t>(best.width) * static_cast<std::size_t>(best.height);
  const std::size_t needed = count * pixel_step(layout);
  // The byte count must match exactly, because convert_pixels is given only a pixel count and no
  // end of the data. An image of 1024 x 1024 uint16 pixels, for instance, needs 2097152 bytes.
  if (best.data->info.empty() || best.data->info[0] != dm::element::array ||
      best.data->data_bytes != needed) {
    return failure("the pixel data holds " + std::to_string(best.data->data_bytes) +
                   " bytes, but " + std::to_string(best.width) + " x " +
                   std::to_string(best.height) + " pixels need " + std::to_string(needed));
  }
  std::vector<float> values(count);
  convert_pixels(layout, file.data() + best.data->data_offset, count, values.data());
  const std::vector<Axis_Calibration> axes = axis_calibrations(file, big_endian, *best.image_data);
  Result<Pattern_Image> image =
      Pattern_Image::from_values(static_cast<int>(best.width), static_cast<int>(best.height),
                                 layout.type, std::move(values), plane_calibration(axes));
  // The note is added only to an image that was built; a failed result is returned as it is. The
  // count leaves out the thumbnails.
  if (image && listed.size() > 1) {
    const std::string name = image_name(file, big_endian, chosen);
    image->add_note("the file holds " + std::to_string(listed.size()) +
                    " images; the first listed" +
                    (name.empty() ? std::string() : " (\"" + name + "\")") + " was read");
  }
  return image;
}

}  // namespace orlenta
