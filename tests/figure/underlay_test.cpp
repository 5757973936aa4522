/*
 * Checks that a recorded image is drawn beneath the simulated pattern at the right place, and that
 * image files open with the right pixels or a useful error. The drawing tests build a figure over
 * a synthetic image with one bright block, render it to a raster directly or by way of an SVG
 * file, and read single grey values back. Figure coordinates in mm become pixels through the
 * layout, which must be made with the same dpi as the rendering. The opening tests write small
 * PNG, TIFF and DM4 files into a temporary directory and read them through one entry point.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dm_writer.h"
#include "figure/figure_renderer.h"
#include "figure/qt_pattern_image.h"
#include "figure/save_figure.h"
#include "image/tiff_io.h"

namespace orlenta {
namespace {

constexpr int side_px = 64;
constexpr double dpi = 100;
// The block lies off centre by 12 pixels both right and up, so a wrong sign or a missing rotation
// moves it away from the expected place.
constexpr int bright_x = 44;
constexpr int bright_y = 20;
constexpr double bright_counts = 1000;
constexpr double scale = 0.1;            // nm^-1 per pixel
constexpr double camera_constant = 2.0;  // nm mm, so a pixel is 0.2 mm
constexpr double rotation_deg = 30;

// A dark image with a bright 5 x 5 block about (bright_x, bright_y).
std::shared_ptr<const Pattern_Image> block_image() {
  std::vector<float> values(side_px * side_px, 0.0F);
  for (int y = bright_y - 2; y <= bright_y + 2; ++y) {
    for (int x = bright_x - 2; x <= bright_x + 2; ++x) {
      values[static_cast<std::size_t>(y * side_px + x)] = static_cast<float>(bright_counts);
    }
  }
  return std::make_shared<const Pattern_Image>(
      Pattern_Image::from_values(side_px, side_px, Pixel_Type::uint16, values).value());
}

Figure underlaid_figure() {
  Figure figure;
  // The view is 12 mm wide, while the image covers 64 * 0.2 = 12.8 mm before rotation, so it
  // roughly fills the plot.
  figure.range = Axis_Range{-6, 6};
  Figure_Underlay underlay;
  underlay.image = block_image();
  underlay.calibration = {32, 32, rotation_deg, scale, false};
  underlay.camera_constant_nm_mm = camera_constant;
  // Linear limits from 0 to 1000 make the background exactly black and the block exactly white.
  underlay.mapping = {{0, bright_counts}, Display_Curve::linear};
  figure.underlay = underlay;
  return figure;
}

// Where the block lands, mm, from the definition: the image's offset (y turned up) in nm^-1,
// turned back by the rotation that carries the simulation onto the image, times lambda L.
QPointF block_mm() {
  // Here u = 12 * 0.1 = 1.2 and v = 1.2. Turned by -30 degrees and multiplied by 2 nm mm, the
  // block lands at about (3.28, 0.88) mm, inside the view of -6 to 6.
  const double u = (bright_x - 32) * scale;
  const double v = -(bright_y - 32) * scale;
  const double r = -rotation_deg * std::numbers::pi / 180;
  return {camera_constant * (std::cos(r) * u - std::sin(r) * v),
          camera_constant * (std::sin(r) * u + std::cos(r) * v)};
}

QImage rendered(const Figure& figure) {
  QImage image(static_cast<int>(figure.width_in * dpi), static_cast<int>(figure.height_in * dpi),
               QImage::Format_RGB32);
  // A new QImage holds undefined pixels; the white fill is the paper that the clipping test looks
  // for outside the plot.
  image.fill(Qt::white);
  QPainter painter(&image);
  paint_figure(painter, figure, dpi);
  // The painter has to finish before the image is returned, because it still refers to the local
  // image.
  painter.end();
  return image;
}

int grey_at(const QImage& image, QPointF p) {
  return qGray(image.pixel(p.toPoint()));
}

TEST(Figure_Underlay, TheImageLiesUnderTheSpotAtItsCalibratedPlace) {
  Figure figure = underlaid_figure();
  const QPointF spot = block_mm();
  figure.elements.push_back(Figure_Circle{spot.x(), spot.y(), 100, 0.5});
  const QImage image = rendered(figure);
  const Figure_Layout layout = figure_layout(figure, dpi);
  const QPointF centre = layout.to_device(spot.x(), spot.y());
  // The spot is painted over the image; around it the bright block shows, beyond it the
  // dark image.
  EXPECT_NEAR(grey_at(image, centre), 128, 2);
  // The block reaches 2.5 pixels from its centre. A step of two pixels along a device axis, seen
  // in the image turned by 30 degrees, is about (1.73, 1) and so stays inside the block.
  const double block_half = 2 * 0.2 * layout.scale;  // two pixels of 0.2 mm
  for (const QPointF offset : {QPointF(block_half, 0), QPointF(0, -block_half)}) {
    EXPECT_EQ(grey_at(image, centre + offset), 255);
  }
  // The point opposite the block must be background, which excludes an image turned by half a
  // circle.
  EXPECT_EQ(grey_at(image, layout.to_device(-spot.x(), -spot.y())), 0);
}

// The figure written as SVG and drawn back in the device units of paint_figure.
QImage rendered_as_svg(const Figure& figure) {
  // The directory and the file in it are deleted when this object goes out of scope, so the SVG
  // has to be loaded before the function returns.
  QTemporaryDir dir;
  const QString path = dir.filePath("figure.svg");
  // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
  // void.
  EXPECT_TRUE(save_figure(figure, path, dpi).ok);
  QImage image(static_cast<int>(figure.width_in * dpi), static_cast<int>(figure.height_in * dpi),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QSvgRenderer svg(path);
  EXPECT_TRUE(svg.isValid());
  QPainter painter(&image);
  // The file covers only the saved area of the figure. Drawing it into that same rectangle puts
  // each point where paint_figure would, so one set of pixel checks serves both writers.
  svg.render(&painter, QRectF(saved_area(figure, dpi)));
  painter.end();
  return image;
}

struct Writer_Case {
  const char* name;
  QImage (*render)(const Figure&);
};

// Google Test finds this overload by argument lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Writer_Case& row, std::ostream* out) {
  *out << row.name;
}

class Underlay_Clip : public ::testing::TestWithParam<Writer_Case> {};

TEST_P(Underlay_Clip, IsClippedToThePlot) {
  const auto render = GetParam().render;
  Figure figure = underlaid_figure();
  // A reference into the figure, so the changes below act on the next render without setting the
  // underlay again.
  Figure_Underlay& underlay = *figure.underlay;
  // At 2 nm^-1 per pixel and 2 nm mm a pixel is 4 mm: the image spans 256 mm, far past the
  // view of 12 mm.
  underlay.calibration = {32, 32, 0, 2.0, false};
  // Both pixel values, 0 and 1000, are at or above the upper limit and so map to white.
  underlay.mapping.limits = {-1, 0};  // everything white
  const QImage image = render(figure);
  const Figure_Layout layout = figure_layout(figure, dpi);
  const QRectF plot = layout.plot_area;
  const QPointF inside = plot.center();
  EXPECT_EQ(grey_at(image, inside), 255);
  // Now both values lie below the lower limit. White inside could also be bare paper; only the
  // change to black proves that the image covers the centre.
  underlay.mapping.limits = {bright_counts + 1, bright_counts + 2};  // everything black
  const QImage dark = render(figure);
  EXPECT_EQ(grey_at(dark, inside), 0);
  // Ten device pixels beyond the left and top edges the paper must still be white, although the
  // black image would extend far past them.
  EXPECT_EQ(grey_at(dark, QPointF(plot.left() - 10, plot.center().y())), 255);
  EXPECT_EQ(grey_at(dark, QPointF(plot.center().x(), plot.top() - 10)), 255);
}

// The names become part of the test names, where Google Test accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Writers, Underlay_Clip,
                         ::testing::Values(Writer_Case{"Raster", rendered},
                                           Writer_Case{"Svg", rendered_as_svg}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Figure_Underlay, SvgEmbedsTheImage) {
  QTemporaryDir dir;
  const QString path = dir.filePath("underlay.svg");
  ASSERT_TRUE(save_figure(underlaid_figure(), path).ok);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("<image"));
}

void write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Copies the bytes, so the result does not depend on the vector, which may be a temporary.
QByteArray as_bytes(const std::vector<std::byte>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

TEST(Open_Pattern_Image, ReadsPngThroughQtAndTiffAndDm4ThroughTheCore) {
  QTemporaryDir dir;
  QImage grey(5, 3, QImage::Format_Grayscale8);
  grey.fill(10);
  // One distinct pixel in the last corner of a 5 x 3 image reveals swapped axes. The width of 5
  // also matters because QImage pads each row to a multiple of four bytes, here 8.
  grey.setPixel(4, 2, qRgb(200, 200, 200));
  const QString png = dir.filePath("grey.png");
  ASSERT_TRUE(grey.save(png));
  const Result<Pattern_Image> from_png = open_pattern_image(png);
  ASSERT_TRUE(from_png.ok()) << from_png.error();
  EXPECT_EQ(from_png->width(), 5);
  EXPECT_EQ(from_png->height(), 3);
  EXPECT_EQ(from_png->pixel_type(), Pixel_Type::uint8);
  EXPECT_EQ(from_png->at(4, 2), 200.0F);
  EXPECT_EQ(from_png->at(0, 0), 10.0F);

  QImage colour(2, 2, QImage::Format_RGB32);
  colour.fill(qRgb(100, 0, 0));
  const QString rgb = dir.filePath("colour.png");
  ASSERT_TRUE(colour.save(rgb));
  const Result<Pattern_Image> from_colour = open_pattern_image(rgb);
  ASSERT_TRUE(from_colour.ok()) << from_colour.error();
  EXPECT_EQ(from_colour->pixel_type(), Pixel_Type::rgb8);
  // Colour is reduced to luminance, in which red weighs 0.299: 0.299 * 100 = 29.9.
  EXPECT_NEAR(from_colour->at(1, 1), 0.299 * 100, 1e-3);

  // Smaller than the DM writer's colour thumbnail, which the reader passes over.
  std::vector<std::uint16_t> pixels(6 * 4, 1);
  // Row 1 starts at index 6, so this is pixel (0, 1) and the next one is (2, 1). The value 60000
  // does not fit a signed 16-bit integer and would come back negative if the type were misread.
  pixels[6 + 0] = 4;
  pixels[6 + 2] = 60000;
  // Only a view of the vector above, which must stay alive and unchanged until both files are
  // written.
  const std::span<const std::byte> raw = std::as_bytes(std::span(pixels));
  const QString tiff = dir.filePath("pattern.tif");
  write_file(tiff, as_bytes(write_tiff({6, 4, Pixel_Type::uint16, raw}).value()));
  const Result<Pattern_Image> from_tiff = open_pattern_image(tiff);
  ASSERT_TRUE(from_tiff.ok()) << from_tiff.error();
  EXPECT_EQ(from_tiff->pixel_type(), Pixel_Type::uint16);
  EXPECT_EQ(from_tiff->at(2, 1), 60000.0F);

  const QString dm4 = dir.filePath("pattern.dm4");
  const Pixel_Calibration calibration{0.02, 0.02, "1/nm"};
  write_file(
      dm4,
      as_bytes(write_dm({6, 4, Pixel_Type::uint16, raw, calibration}, {Dm_Version::dm4}).value()));
  const Result<Pattern_Image> from_dm4 = open_pattern_image(dm4);
  ASSERT_TRUE(from_dm4.ok()) << from_dm4.error();
  EXPECT_EQ(from_dm4->at(0, 1), 4.0F);
  // DM keeps the scale as a 32-bit float.
  ASSERT_TRUE(from_dm4->calibration().has_value());
  EXPECT_NEAR(from_dm4->calibration()->scale_x, calibration.scale_x, 1e-8);
  EXPECT_EQ(from_dm4->calibration()->units, calibration.units);
}

TEST(Open_Pattern_Image, ABrokenFileNamesTheFileAndTheReason) {
  QTemporaryDir dir;
  const QString text = dir.filePath("notes.png");
  write_file(text, "this is not an image");
  QImage grey(8, 8, QImage::Format_Grayscale8);
  grey.fill(1);
  const QString whole = dir.filePath("cut.png");
  ASSERT_TRUE(grey.save(whole));
  QFile file(whole);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A PNG signature and its header chunk take 8 + 25 = 33 bytes, so 30 bytes still look like a PNG
  // but end within the header.
  const QByteArray cut = file.read(30);
  file.close();
  write_file(whole, cut);
  const QString tiff = dir.filePath("cut.tif");
  // A little-endian TIFF header whose directory offset, 8, is the file's own length, so no
  // directory follows. The size is passed explicitly because the bytes contain zeros.
  write_file(tiff, QByteArray("II*\0\x08\0\0\0", 8));
  for (const QString& path : {text, whole, tiff, dir.filePath("missing.dm4")}) {
    const Result<Pattern_Image> opened = open_pattern_image(path);
    ASSERT_FALSE(opened.ok()) << path.toStdString();
    const QString name = QFileInfo(path).fileName();
    EXPECT_TRUE(QString::fromStdString(opened.error()).contains(name)) << opened.error();
    // More than 12 characters beyond the file name ensure that the message also holds a reason.
    // The last path is never created and covers the missing file.
    EXPECT_GT(opened.error().size(), name.size() + 12U) << opened.error();
  }
}

}  // namespace
}  // namespace orlenta
