/*
 * Decodes TIFF files held in memory into float images and encodes pixel buffers as TIFF files in
 * memory, through libtiff's client I/O. Both directions hand libtiff a Memory_File as its handle:
 * the callbacks read its input or grow its output, and the error handler leaves the first message
 * in it. Reading checks signature, size, sample layout and stored byte counts before the values
 * are allocated, then converts tiles, strips or single rows. Writing goes row by row, and its
 * bytes are complete only once the TIFF handle has closed. Both look at the kept error again
 * before they return a result.
 */
#include "image/tiff_io.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "image/pixel_conversion.h"

namespace orlenta {

namespace {

// The most a compressed strip may expand: deflate reaches about 1032:1 and LZW somewhat
// more; a declaration beyond this factor of the stored bytes is a lie, refused unread.
constexpr std::uint64_t max_expansion = 4096;

// A file in memory as libtiff's client I/O sees it: read from `input`, or grown in `output`.
struct Memory_File {
  // A view only: the caller's bytes must outlive the TIFF handle that reads them.
  std::span<const std::byte> input;
  // Its presence selects the direction: when set, read_proc gives nothing; when null, write_proc
  // takes nothing.
  std::vector<std::byte>* output = nullptr;
  // May lie past the end after a seek; a read there gives 0 bytes, a write fills the gap with
  // zeros.
  std::uint64_t position = 0;
  // Empty means that libtiff has reported no error so far.
  std::string error;
};

std::uint64_t file_size(const Memory_File& file) {
  return file.output != nullptr ? file.output->size() : file.input.size();
}

// Near the end the count is cut short instead of failing: with 10 bytes of input and the position
// at 8, a request for 4 copies 2 and returns 2, and libtiff judges the shortfall itself.
tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<Memory_File*>(handle);
  if (file->output != nullptr || size < 0 || file->position >= file->input.size()) {
    return 0;
  }
  const std::uint64_t available = file->input.size() - file->position;
  const std::uint64_t bytes = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(size));
  std::memcpy(buffer, file->input.data() + file->position, bytes);
  file->position += bytes;
  return static_cast<tmsize_t>(bytes);
}

// Overwrites what is already there and grows the buffer only for what reaches past its end, since
// libtiff goes back to fill in offsets in earlier parts. With 8 bytes held and the position at 6,
// writing 4 resizes to 10.
tmsize_t write_proc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<Memory_File*>(handle);
  if (file->output == nullptr || size < 0) {
    return 0;
  }
  const auto bytes = static_cast<std::uint64_t>(size);
  if (file->output->size() < file->position + bytes) {
    file->output->resize(file->position + bytes);
  }
  std::memcpy(file->output->data() + file->position, buffer, bytes);
  file->position += bytes;
  return size;
}

// Takes the offset from the start unless `whence` names the current position or the end.
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<Memory_File*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) {
    base = file->position;
  } else if (whence == SEEK_END) {
    base = file_size(*file);
  }
  // The sum is unsigned and wraps, so a negative offset handed over as a toff_t still steps
  // backwards.
  file->position = base + offset;
  return file->position;
}

// Nothing to release: the Memory_File belongs to the caller of open_memory.
int close_proc(thandle_t) {
  return 0;
}

toff_t size_proc(thandle_t handle) {
  return file_size(*static_cast<Memory_File*>(handle));
}

// Zero says that no mapping is offered, so libtiff fetches its bytes through read_proc and
// unmap_proc has nothing to undo.
int map_proc(thandle_t, void**, toff_t*) {
  return 0;
}

void unmap_proc(thandle_t, void*, toff_t) {}

// libtiff's messages for this file: the first error is kept as the reason, warnings dropped.
// The module named is a libtiff function, of no use to a reader of the message.
int error_handler(TIFF*, void* user_data, const char*, const char* format, va_list args) {
  auto* file = static_cast<Memory_File*>(user_data);
  if (file->error.empty()) {
    // The text is formatted at once because `args` is valid only during this call; a message over
    // 511 characters is cut, still terminated.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    file->error = text;
  }
  // A nonzero return marks the message as handled and keeps libtiff from passing it on to its
  // global handler.
  return 1;
}

int warning_handler(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// In write mode closing is also what flushes the last strip and writes the directory, so it must
// happen while the Memory_File and its output are still alive.
struct Tiff_Closer {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff_Handle = std::unique_ptr<TIFF, Tiff_Closer>;

// libtiff keeps the address of `file` both as its I/O handle and for the message handlers, so
// `file` must neither move nor die before the returned handle. The handle is null when opening
// fails, with the reason in file.error.
Tiff_Handle open_memory(Memory_File& file, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, error_handler, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, warning_handler, &file);
  TIFF* tiff = TIFFClientOpenExt("TIFF", mode, &file, read_proc, write_proc, seek_proc, close_proc,
                                 size_proc, map_proc, unmap_proc, options);
  TIFFOpenOptionsFree(options);
  return Tiff_Handle(tiff);
}

// Prefers libtiff's own reason; the fallback serves when a call failed without reporting one.
Failure tiff_failure(const Memory_File& file, std::string fallback) {
  return failure(file.error.empty() ? std::move(fallback) : file.error);
}

// The pixel layout of the stored samples; false for the kinds an analysis cannot use.
bool sample_layout(std::uint16_t samples, std::uint16_t bits, std::uint16_t format,
                   Pixel_Layout& layout, std::string& refusal) {
  layout.big_endian = std::endian::native == std::endian::big;  // libtiff decodes to native
  // Three 16-bit samples give a step of 6 bytes. Depths that are not whole bytes come out rounded
  // down here, but they are refused below.
  layout.pixel_step_bytes = static_cast<std::size_t>(samples) * (bits / 8U);
  if (samples == 3 || samples == 4) {
    if (format == SAMPLEFORMAT_UINT && (bits == 8 || bits == 16)) {
      // Four samples are taken as RGB too; the step recorded above still spans the fourth one.
      layout.type = bits == 8 ? Pixel_Type::rgb8 : Pixel_Type::rgb16;
      return true;
    }
    refusal = "colour TIFF images of " + std::to_string(bits) + "-bit samples are not read";
    return false;
  }
  if (samples != 1) {
    refusal = "TIFF images of " + std::to_string(samples) + " samples a pixel are not read";
    return false;
  }
  if (format == SAMPLEFORMAT_IEEEFP && (bits == 32 || bits == 64)) {
    layout.type = bits == 32 ? Pixel_Type::float32 : Pixel_Type::float64;
    return true;
  }
  if (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT) {
    const bool is_signed = format == SAMPLEFORMAT_INT;
    switch (bits) {
      case 8:
        layout.type = is_signed ? Pixel_Type::int8 : Pixel_Type::uint8;
        return true;
      case 16:
        layout.type = is_signed ? Pixel_Type::int16 : Pixel_Type::uint16;
        return true;
      case 32:
        layout.type = is_signed ? Pixel_Type::int32 : Pixel_Type::uint32;
        return true;
      default:
        break;
    }
  }
  // Reached by integers of other depths, such as 12 bits, by floats other than 32 or 64 bits, and
  // by the remaining sample formats.
  refusal = "TIFF images of " + std::to_string(bits) + "-bit samples (format " +
            std::to_string(format) + ") are not read";
  return false;
}

// Converts the rows [first_row, first_row + rows) and columns [first_col, first_col + cols)
// held in `block`, whose rows are `block_width` pixels long, into the image values.
void place_block(const Pixel_Layout& layout, const std::byte* block, std::size_t block_width,
                 std::uint32_t first_row, std::uint32_t rows, std::uint32_t first_col,
                 std::uint32_t cols, std::uint32_t width, std::vector<float>& values) {
  const std::size_t step = pixel_step(layout);
  // The source advances by the full block width even when fewer columns are wanted, which skips
  // the padding of a border tile: in an image 100 pixels wide with tiles of 64, the second tile
  // gives 36 columns from rows 64 pixels long.
  for (std::uint32_t r = 0; r < rows; ++r) {
    convert_pixels(layout, block + static_cast<std::size_t>(r) * block_width * step, cols,
                   values.data() + static_cast<std::size_t>(first_row + r) * width + first_col);
  }
}

// Converts `count` pixels of `layout`, no wider than a float, stored from the start of `values`
// into the values themselves. Blocks are taken from the end, each copied out before its values
// are written, so that no value overwrites a pixel still to be read.
void widen_in_place(const Pixel_Layout& layout, float* values, std::size_t count) {
  constexpr std::size_t block_pixels = 4096;
  const std::size_t step = pixel_step(layout);
  std::vector<std::byte> block(block_pixels * step);
  const auto* stored = reinterpret_cast<const std::byte*>(values);
  // For 10000 pixels the blocks are [5904, 10000), [1808, 5904) and [0, 1808).
  for (std::size_t end = count; end > 0;) {
    const std::size_t begin = end > block_pixels ? end - block_pixels : 0;
    // The values of this block start at byte 4 x begin, while the pixels still unread end at begin
    // x step. With a step of at most 4 the two cannot overlap; a wider pixel would break this.
    std::memcpy(block.data(), stored + begin * step, (end - begin) * step);
    convert_pixels(layout, block.data(), end - begin, values + begin);
    end = begin;
  }
}

}  // namespace

// The byte order mark must agree with the order of the number after it: 42 for classic TIFF, 43
// for BigTIFF.
bool looks_like_tiff(std::span<const std::byte> file) {
  if (file.size() < 4) {
    return false;
  }
  const auto b = [&](std::size_t i) { return std::to_integer<unsigned>(file[i]); };
  const bool little = b(0) == 'I' && b(1) == 'I' && (b(2) == 42 || b(2) == 43) && b(3) == 0;
  const bool big = b(0) == 'M' && b(1) == 'M' && b(2) == 0 && (b(3) == 42 || b(3) == 43);
  return little || big;
}

// Reads the first directory of the file, where libtiff stands after opening; further images in it
// are not visited.
Result<Pattern_Image> read_tiff(std::span<const std::byte> bytes) {
  if (!looks_like_tiff(bytes)) {
    return failure("not a TIFF file");
  }
  Memory_File file{bytes, nullptr, 0, {}};
  // The "m" turns off memory mapping, in line with map_proc.
  Tiff_Handle tiff = open_memory(file, "rm");
  if (!tiff) {
    return tiff_failure(file, "the TIFF file cannot be opened");
  }
  // TIFFGetField stores through untyped variadic pointers, so each variable must have the width
  // libtiff uses for its tag: 32 bits for the sizes, 16 for the others.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t samples = 1;
  std::uint16_t bits = 1;
  std::uint16_t format = SAMPLEFORMAT_UINT;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t compression = COMPRESSION_NONE;
  if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
    return tiff_failure(file, "the TIFF file states no image size");
  }
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  // Comes before any product or allocation that rests on the declared size, and before the casts
  // to int at the end.
  if (Status size = check_image_size(width, height); !size) {
    return failure(size.error());
  }
  Pixel_Layout layout;
  std::string refusal;
  if (!sample_layout(samples, bits, format, layout, refusal)) {
    return failure(refusal);
  }
  // With one sample a pixel both planar settings describe the same bytes, so only several samples
  // are refused.
  if (planar != PLANARCONFIG_CONTIG && samples > 1) {
    return failure("TIFF images with separate colour planes are not read");
  }

  // The declared pixels against the bytes the file stores for them.
  const std::uint64_t raw = static_cast<std::uint64_t>(width) * height * pixel_step(layout);
  std::uint64_t stored = 0;
  const std::uint32_t striles =
      TIFFIsTiled(tiff.get()) != 0 ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
  for (std::uint32_t i = 0; i < striles; ++i) {
    // The counts are the file's own claims, so each is capped at the length of the whole file.
    stored += std::min<std::uint64_t>(TIFFGetStrileByteCount(tiff.get(), i), bytes.size());
  }
  // For 1000 x 1000 pixels of 2 bytes, raw is 2,000,000: uncompressed data must store that much,
  // compressed data at least 489 bytes, as 488 x 4096 falls short.
  const bool lying = compression == COMPRESSION_NONE ? stored < raw : stored * max_expansion < raw;
  if (stored == 0 || lying) {
    return failure("the TIFF file declares " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels but stores " + std::to_string(stored) +
                   " bytes for them");
  }

  std::vector<float> values(static_cast<std::size_t>(width) * height);
  if (TIFFIsTiled(tiff.get()) != 0) {
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tile_height);
    const tmsize_t tile_bytes = TIFFTileSize(tiff.get());
    // The lower bound keeps place_block inside the tile buffer; the upper one limits the
    // allocation, with 1 MiB to spare so that a small image may sit in a larger tile. A 10 x 10
    // image of bytes allows 100 + 50 + 1048576.
    if (tile_width == 0 || tile_height == 0 || tile_bytes <= 0 ||
        static_cast<std::uint64_t>(tile_bytes) <
            static_cast<std::uint64_t>(tile_width) * tile_height * pixel_step(layout) ||
        static_cast<std::uint64_t>(tile_bytes) > raw + raw / 2 + (1U << 20)) {
      return tiff_failure(file, "the TIFF file has tiles of a size that does not fit");
    }
    std::vector<std::byte> tile(static_cast<std::size_t>(tile_bytes));
    for (std::uint32_t y = 0; y < height; y += tile_height) {
      for (std::uint32_t x = 0; x < width; x += tile_width) {
        // Tiles at the right and bottom borders are stored at full size too, so each is read whole
        // and cut to the image afterwards.
        if (TIFFReadTile(tiff.get(), tile.data(), x, y, 0, 0) < 0) {
          return tiff_failure(file, "a TIFF tile cannot be read");
        }
        place_block(layout, tile.data(), tile_width, y, std::min(tile_height, height - y), x,
                    std::min(tile_width, width - x), width, values);
      }
    }
  } else if (pixel_step(layout) <= sizeof(float)) {
    // Each strip is decoded straight into the memory of its values, then widened in place.
    std::uint32_t rows_per_strip = height;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    // A missing tag defaults to a huge number meaning one strip for all rows, cut here to the
    // height; the lower limit of 1 keeps the loop advancing. A height of 100 with 30 rows a strip
    // gives 30, 30, 30 and 10.
    rows_per_strip = std::clamp<std::uint32_t>(rows_per_strip, 1, height);
    for (std::uint32_t y = 0; y < height; y += rows_per_strip) {
      const std::uint32_t rows = std::min(rows_per_strip, height - y);
      const std::size_t count = static_cast<std::size_t>(rows) * width;
      float* out = values.data() + static_cast<std::size_t>(y) * width;
      const auto wanted = static_cast<tmsize_t>(count * pixel_step(layout));
      // Catches both the -1 of a failed read and a strip that decodes short, whose remaining bytes
      // would otherwise pass as pixels.
      if (TIFFReadEncodedStrip(tiff.get(), TIFFComputeStrip(tiff.get(), y, 0), out, wanted) <
          wanted) {
        return tiff_failure(file, "a TIFF strip holds fewer bytes than its rows need");
      }
      widen_in_place(layout, out, count);
    }
  } else {
    // Pixels wider than their values: row by row, libtiff reading the stored strip in pieces.
    std::vector<std::byte> row(static_cast<std::size_t>(width) * pixel_step(layout));
    // Rows are asked for in increasing order, which lets a compressed strip be decoded once from
    // front to back.
    for (std::uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0) {
        return tiff_failure(file, "a TIFF strip holds fewer bytes than its rows need");
      }
      place_block(layout, row.data(), width, y, 1, 0, width, width, values);
    }
  }
  // libtiff can report an error and still return success from a read, so a kept message refuses
  // the image even here.
  if (!file.error.empty()) {
    return failure(file.error);
  }
  return Pattern_Image::from_values(static_cast<int>(width), static_cast<int>(height), layout.type,
                                    std::move(values));
}

// Sample count and format follow from the pixel type; the unsigned integer types keep the initial
// values.
Result<std::vector<std::byte>> write_tiff(const Tiff_Image& image, Tiff_Compression compression,
                                          int rows_per_strip) {
  if (Status size = check_image_size(image.width, image.height); !size) {
    return failure(size.error());
  }
  std::uint16_t samples = 1;
  std::uint16_t format = SAMPLEFORMAT_UINT;
  switch (image.type) {
    case Pixel_Type::int8:
    case Pixel_Type::int16:
    case Pixel_Type::int32:
      format = SAMPLEFORMAT_INT;
      break;
    case Pixel_Type::float32:
    case Pixel_Type::float64:
      format = SAMPLEFORMAT_IEEEFP;
      break;
    case Pixel_Type::rgb8:
    case Pixel_Type::rgb16:
      samples = 3;
      break;
    default:
      break;
  }
  const std::size_t pixel_bytes = pixel_type_bytes(image.type);
  // A pixel of 6 bytes in 3 samples gives 8 x 6 / 3 = 16 bits.
  const auto bits = static_cast<std::uint16_t>(8 * pixel_bytes / samples);
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * pixel_bytes;
  // The row copies below rely on this exact size to stay inside the buffer.
  if (image.pixels.size() != row_bytes * static_cast<std::size_t>(image.height)) {
    return failure("the pixel buffer does not match the size");
  }
  std::vector<std::byte> out;
  Memory_File file{{}, &out, 0, {}};
  {
    // The handle lives in its own block so that it closes, and completes `out`, before the error
    // check and the return.
    Tiff_Handle tiff = open_memory(file, "w");
    if (!tiff) {
      return tiff_failure(file, "a TIFF file cannot be started");
    }
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(
        t, TIFFTAG_COMPRESSION,
        compression == Tiff_Compression::deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    // At least 1; a number above the height puts all rows in a single strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(std::max(rows_per_strip, 1)));
    // libtiff may change the row it encodes, so each is handed over as a copy.
    std::vector<std::byte> row(row_bytes);
    for (int y = 0; y < image.height; ++y) {
      std::memcpy(row.data(), image.pixels.data() + static_cast<std::size_t>(y) * row_bytes,
                  row_bytes);
      if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
        return tiff_failure(file, "a TIFF row cannot be written");
      }
    }
  }
  // TIFFClose returns nothing, so a failure while it flushed or wrote the directory shows only in
  // the kept message.
  if (!file.error.empty()) {
    return failure(file.error);
  }
  return out;
}

}  // namespace orlenta
