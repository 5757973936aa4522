#include "figure/qt_pattern_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace orlenta {
namespace {

// A colour photograph beyond Qt's default allocation limit (128 MiB decoded, about 5800 pixels
// a side) opens, and the limit is as it was afterwards.
TEST(Open_Pattern_Image, ALargeColourPngOpens) {
  constexpr int side = 6000;
  QTemporaryDir dir;
  QImage colour(side, side, QImage::Format_RGB32);
  colour.fill(qRgb(0, 100, 0));
  colour.setPixel(side - 1, side - 1, qRgb(200, 200, 200));
  const QString path = dir.filePath("large.png");
  ASSERT_TRUE(colour.save(path));
  const int limit = QImageReader::allocationLimit();

  const Result<Pattern_Image> opened = open_pattern_image(path);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->width(), side);
  EXPECT_EQ(opened->height(), side);
  EXPECT_NEAR(opened->at(0, 0), 0.587 * 100, 1e-3);
  EXPECT_NEAR(opened->at(side - 1, side - 1), 200, 1e-3);
  EXPECT_EQ(QImageReader::allocationLimit(), limit);
}

}  // namespace
}  // namespace orlenta
