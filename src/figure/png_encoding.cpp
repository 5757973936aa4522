#include "figure/png_encoding.h"

#include <png.h>

#include <csetjmp>

namespace orlenta {

namespace {

// zlib's fastest level: the picture is large fields of white with a few grey levels, which it
// already packs to a few tens of kilobytes.
constexpr int zlib_level = 1;
// Shorter texts are stored as they are, longer ones compressed, as Qt's writer does.
constexpr std::size_t compressed_text_length = 40;
constexpr std::size_t longest_keyword = 79;

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<QByteArray*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void no_flush(png_structp) {}

// A text that Latin-1 cannot hold, or holds with control characters, goes into an iTXt chunk
// as UTF-8.
bool needs_international_text(const std::string& utf8) {
  const QString text = QString::fromStdString(utf8);
  for (const QChar c : text) {
    const char16_t code = c.unicode();
    if (code > 0xff || (code < 0x20 && code != u'\n') || (code > 0x7e && code < 0xa0)) {
      return true;
    }
  }
  return false;
}

// The texts as libpng takes them; the strings they point into live in `storage`.
struct Png_Texts {
  std::vector<std::string> storage;
  std::vector<png_text> chunks;
};

Png_Texts texts_of(const std::vector<Png_Text>& notes) {
  Png_Texts texts;
  texts.storage.reserve(2 * notes.size());
  for (const auto& [key, text] : notes) {
    const bool international = needs_international_text(text);
    texts.storage.push_back(key.substr(0, longest_keyword));
    texts.storage.push_back(international ? text
                                          : QString::fromStdString(text).toLatin1().toStdString());
    png_text chunk{};
    chunk.key = texts.storage[texts.storage.size() - 2].data();
    chunk.text = texts.storage.back().data();
    const bool short_text = texts.storage.back().size() < compressed_text_length;
    if (international) {
      chunk.compression = short_text ? PNG_ITXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_zTXt;
      chunk.itxt_length = texts.storage.back().size();
      chunk.lang = const_cast<char*>("UTF-8");
      chunk.lang_key = chunk.key;
    } else {
      chunk.compression = short_text ? PNG_TEXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_zTXt;
      chunk.text_length = texts.storage.back().size();
    }
    texts.chunks.push_back(chunk);
  }
  return texts;
}

// The libpng calls; libpng reports an error by a long jump back here, so nothing in this
// frame needs a destructor.
bool write_png(png_structp png, png_infop info, const QImage& grey, std::vector<png_text>& texts,
               std::vector<png_bytep>& rows, QByteArray& bytes) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_write_fn(png, &bytes, append_bytes, no_flush);
  png_set_compression_level(png, zlib_level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(grey.width()),
               static_cast<png_uint_32>(grey.height()), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (grey.dotsPerMeterX() > 0 || grey.dotsPerMeterY() > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(grey.dotsPerMeterX()),
                 static_cast<png_uint_32>(grey.dotsPerMeterY()), PNG_RESOLUTION_METER);
  }
  if (!texts.empty()) {
    png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  return true;
}

}  // namespace

std::optional<QString> encode_grey_png(const QImage& grey, const std::vector<Png_Text>& notes,
                                       QByteArray& bytes) {
  if (grey.format() != QImage::Format_Grayscale8 || grey.isNull()) {
    return QStringLiteral("the PNG writer takes a grey picture only");
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    return QStringLiteral("the PNG writer could not start");
  }
  png_infop info = png_create_info_struct(png);
  Png_Texts texts = texts_of(notes);
  std::vector<png_bytep> rows(static_cast<std::size_t>(grey.height()));
  for (int y = 0; y < grey.height(); ++y) {
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(grey.constScanLine(y));
  }
  const bool written = info != nullptr && write_png(png, info, grey, texts.chunks, rows, bytes);
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (!written) {
    return QStringLiteral("the PNG writer failed");
  }
  return std::nullopt;
}

}  // namespace orlenta
