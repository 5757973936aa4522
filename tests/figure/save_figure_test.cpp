/*
 * Saves a cubic diffraction figure through save_figure under many file names and conditions, then
 * reads the results back with Qt's readers, libtiff or a plain byte search. Each test gets its own
 * temporary folder and figure from one fixture, which the parameterised suites and the notes tests
 * extend. Expected sizes and pixel positions come from saved_area and figure_layout at the dpi
 * used for saving, so the three must agree. The failing saves are judged by their error text and
 * by what is left at the target path afterwards.
 */
#include "figure/save_figure.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <tiffio.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>

#include "figure/figure_renderer.h"
#include "figure/pattern_figure.h"
#include "pattern_fixtures.h"

namespace orlenta {
namespace {

using test::cubic_f_001;
using test::cubic_f_state;

// Several expected numbers below follow from this value and change with it: 15748 dots per metre
// is 400 / 0.0254, 2400 pixels is 6 inches, and the 40-pixel margin is a tenth of an inch.
constexpr double dpi = 400.0;

// A file that cannot be opened reads as empty, so a comparison with known content fails instead of
// stopping the test.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if every byte was accepted. Opening for writing truncates, so earlier content is
// replaced and not appended to.
bool write_all(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class Saved_Pattern : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test saves into a folder
    // that was not made.
    ASSERT_TRUE(dir_.isValid());
    result_ = cubic_f_001(5);
    figure_ = build_pattern_figure(result_, cubic_f_state());
  }

  QString path(const QString& name) const { return dir_.filePath(name); }

  // The pixel of the saved image that shows the point (x, y), mm.
  QPoint pixel_of(double x, double y) const {
    // The layout gives positions on the whole figure, but the saved picture is cropped, so the
    // crop's top left corner is taken off. With a corner at (150, 150), device point (1200, 1200)
    // is pixel (1050, 1050) of the file.
    const QPointF device = figure_layout(figure_, dpi).to_device(x, y);
    return (device - QPointF(saved_area(figure_, dpi).topLeft())).toPoint();
  }

  QTemporaryDir dir_;
  Diffraction_Result result_;
  Figure figure_;
};

struct Raster_Case {
  const char* name;
  const char* extension;
  const char* format;  // as QImageReader names it
  int tolerance;       // on grey levels; lossy formats need some
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Saved_Raster : public Saved_Pattern, public ::testing::WithParamInterface<Raster_Case> {};

TEST_P(Saved_Raster, Format_Resolution_Size_And_Spots) {
  const Raster_Case& c = GetParam();
  const QString file = path(QStringLiteral("pattern.") + QString::fromLatin1(c.extension));
  const Save_Outcome outcome = save_figure(figure_, file, dpi);
  ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();

  QImageReader reader(file);
  EXPECT_EQ(reader.format(), QByteArray(c.format));
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  // 400 dpi is 15748.03 dots per metre; the tolerance of 1 takes up the rounding to whole units.
  EXPECT_NEAR(image.dotsPerMeterX(), 15748, 1);
  EXPECT_NEAR(image.dotsPerMeterY(), 15748, 1);
  // Cut to the drawn content: near the whole 6-inch figure, but under it.
  EXPECT_EQ(image.size(), saved_area(figure_, dpi).size());
  EXPECT_LT(image.width(), 2400);
  EXPECT_LT(image.height(), 2400);
  EXPECT_GT(image.width(), 1900);
  EXPECT_GT(image.height(), 1900);

  // The origin is the direct beam, drawn black.
  EXPECT_NEAR(qGray(image.pixel(pixel_of(0.0, 0.0))), 0, c.tolerance);
  // An extinct spot is light grey, which tells it from the black beam and the white page. The
  // allowance is 2 levels for lossless formats and 2 + 6 = 8 for JPEG, so 183 to 199 passes there.
  const Spot& extinct = result_.diff_spot_ext[40];
  EXPECT_NEAR(qGray(image.pixel(pixel_of(extinct.x, extinct.y))), 191, 2 + c.tolerance);
  EXPECT_NEAR(qGray(image.pixel(2, 2)), 255, c.tolerance);  // the margin
}

// The extension picks the format regardless of case, and both spellings of JPEG and TIFF lead to
// one format each. Only the JPEG rows have a tolerance, because its compression shifts grey
// levels.
INSTANTIATE_TEST_SUITE_P(
    Cases, Saved_Raster,
    ::testing::Values(Raster_Case{"Png", "png", "png", 0},
                      Raster_Case{"Png_Upper_Case", "PNG", "png", 0},
                      Raster_Case{"Jpg", "jpg", "jpeg", 6}, Raster_Case{"Jpeg", "jpeg", "jpeg", 6},
                      Raster_Case{"Tif", "tif", "tiff", 0}, Raster_Case{"Tiff", "tiff", "tiff", 0},
                      Raster_Case{"Other_Format_Qt_Writes", "bmp", "bmp", 0}),
    [](const ::testing::TestParamInfo<Raster_Case>& row) { return std::string(row.param.name); });

// For a picture of 2000 by 2000 pixels the bound is 400 000 bytes, a tenth of a raw dump at one
// byte a pixel.
TEST_F(Saved_Pattern, Tiff_Is_Compressed) {
  const QString file = path(QStringLiteral("pattern.tif"));
  ASSERT_TRUE(save_figure(figure_, file, dpi).ok);
  const QSize size = saved_area(figure_, dpi).size();
  // A raw dump would take a byte a pixel at least.
  EXPECT_LT(QFileInfo(file).size(), size.width() * size.height() / 10);
}

TEST_F(Saved_Pattern, Svg_Is_A_Vector_Picture_Of_The_Cropped_Area) {
  const QString file = path(QStringLiteral("pattern.svg"));
  const Save_Outcome outcome = save_figure(figure_, file, dpi);
  ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
  const QByteArray bytes = read_all(file);
  EXPECT_TRUE(bytes.startsWith("<?xml") || bytes.startsWith("<svg"));
  EXPECT_TRUE(bytes.contains("<circle") || bytes.contains("<path")) << "no vector shapes";
  const QRect area = saved_area(figure_, dpi);
  QSvgRenderer renderer(file);
  ASSERT_TRUE(renderer.isValid());
  // The view box starts at (0, 0) and not at the crop's offset in the figure, so the cropped
  // content has to be shifted to the origin.
  EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), area.size()));
}

TEST_F(Saved_Pattern, Pdf_Is_A_Vector_Document) {
  const QString file = path(QStringLiteral("pattern.pdf"));
  const Save_Outcome outcome = save_figure(figure_, file, dpi);
  ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
  const QByteArray bytes = read_all(file);
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // The size floor rules out a file that has the signature and next to no content.
  EXPECT_GT(bytes.size(), 1000);
}

// The files are compared byte for byte, so a time stamp or random identifier in the PNG would
// break this test. The third save goes over an existing file and must leave nothing of the old one
// behind.
TEST_F(Saved_Pattern, Saving_Twice_Gives_The_Same_Picture) {
  const QString first = path(QStringLiteral("first.png"));
  const QString second = path(QStringLiteral("second.png"));
  ASSERT_TRUE(save_figure(figure_, first, dpi).ok);
  ASSERT_TRUE(save_figure(figure_, second, dpi).ok);
  EXPECT_EQ(read_all(first), read_all(second));
  ASSERT_TRUE(save_figure(figure_, first, dpi).ok);  // over the earlier file
  EXPECT_EQ(read_all(first), read_all(second));
}

struct Refused_Case {
  const char* name;
  const char* file_name;
  // Text the error must contain besides the file name, so that the message tells why the name was
  // refused.
  const char* reason_part;
};

class Refused_Name : public Saved_Pattern, public ::testing::WithParamInterface<Refused_Case> {};

TEST_P(Refused_Name, Fails_With_The_Reason_And_Leaves_An_Existing_File) {
  const Refused_Case& c = GetParam();
  const QString file = path(QString::fromLatin1(c.file_name));
  // The earlier content gives a refused save something to damage: a target opened for writing
  // before the check would come back empty.
  ASSERT_TRUE(write_all(file, "earlier content"));
  const Save_Outcome outcome = save_figure(figure_, file, dpi);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.contains(QString::fromLatin1(c.file_name)))
      << outcome.error.toStdString();
  EXPECT_TRUE(outcome.error.contains(QString::fromLatin1(c.reason_part)))
      << outcome.error.toStdString();
  EXPECT_EQ(read_all(file), QByteArray("earlier content"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1);  // no stray temporary file
}

// A name without an extension has none to quote, so its message is matched on the word itself. GIF
// shows that being readable by Qt is not enough; the format must be writable.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused_Name,
    ::testing::Values(Refused_Case{"Unknown_Extension", "pattern.xyz", ".xyz"},
                      Refused_Case{"No_Extension", "pattern", "extension"},
                      Refused_Case{"Extension_Qt_Only_Reads", "pattern.gif", ".gif"}),
    [](const ::testing::TestParamInfo<Refused_Case>& row) { return std::string(row.param.name); });

TEST_F(Saved_Pattern, Folder_Without_Write_Permission_Fails_And_Keeps_The_File) {
  const QString folder = path(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/pattern.png");
  ASSERT_TRUE(write_all(file, "earlier content"));
  // Without write permission on the folder no entry can be created or replaced in it, while the
  // search permission that is kept still lets the existing file be read.
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  // Permission bits do not bind every user, root for one, so a probe file finds out whether the
  // folder is really locked.
  const bool overridden = write_all(folder + QStringLiteral("/probe"), "x");
  if (overridden) {
    QFile::remove(folder + QStringLiteral("/probe"));
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GTEST_SKIP() << "this user writes into folders without write permission";
  }
  const Save_Outcome outcome = save_figure(figure_, file, dpi);
  // Permissions come back before the checks, so the temporary folder can be deleted whatever they
  // find.
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.contains(QStringLiteral("pattern.png"))) << outcome.error.toStdString();
  EXPECT_EQ(read_all(file), QByteArray("earlier content"));
}

TEST_F(Saved_Pattern, No_Room_For_The_Temporary_File_Fails_And_Keeps_The_File) {
  // A name at the file system's length limit leaves no room for the temporary name beside it,
  // whatever the user's permissions.
  const QString name = QString(251, QLatin1Char('p')) + QStringLiteral(".png");
  const QString file = path(name);
  ASSERT_TRUE(write_all(file, "earlier content"));
  const Save_Outcome outcome = save_figure(figure_, file, dpi);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.contains(name)) << outcome.error.toStdString();
  // The message must give the real cause and not Qt's placeholder for an error without a
  // description.
  EXPECT_FALSE(outcome.error.contains(QStringLiteral("Unknown error")))
      << outcome.error.toStdString();
  EXPECT_EQ(read_all(file), QByteArray("earlier content"));
}

// Saving does not create missing folders; it reports the failure and leaves nothing at the path.
TEST_F(Saved_Pattern, Missing_Folder_Fails) {
  const QString file = path(QStringLiteral("missing/pattern.png"));
  const Save_Outcome outcome = save_figure(figure_, file, dpi);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.contains(QStringLiteral("pattern.png")));
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Saved_Pattern, Resolution_That_Is_Not_Positive_Fails) {
  // NaN compares false with everything, so a check for dpi <= 0 alone would let it through.
  for (const double bad : {0.0, -400.0, std::nan("")}) {
    const Save_Outcome outcome = save_figure(figure_, path(QStringLiteral("pattern.png")), bad);
    EXPECT_FALSE(outcome.ok) << bad;
    EXPECT_FALSE(outcome.error.isEmpty()) << bad;
  }
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("pattern.png"))));
}

TEST_F(Saved_Pattern, Picture_Too_Large_For_The_Painter_Fails) {
  const QString file = path(QStringLiteral("pattern.png"));
  // At this resolution a 6-inch figure is 600 000 pixels a side. The save has to say so and leave
  // no file.
  const Save_Outcome outcome = save_figure(figure_, file, 100000.0);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.contains(QStringLiteral("too large"))) << outcome.error.toStdString();
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Saved_Pattern, Saved_Area_Is_The_Drawn_Content_Plus_The_Margin) {
  const QRectF bounds = drawn_bounds(figure_, dpi);
  const QRect area = saved_area(figure_, dpi);
  const double margin = 40.0;  // a tenth of an inch at 400 dpi
  // The area has whole-pixel edges while the drawn bounds are fractional, hence the tolerance of
  // one pixel.
  EXPECT_NEAR(area.left(), bounds.left() - margin, 1.0);
  EXPECT_NEAR(area.top(), bounds.top() - margin, 1.0);
  // Left plus width is the true far edge; QRect::right() would give one pixel less.
  EXPECT_NEAR(area.left() + area.width(), bounds.right() + margin, 1.0);
  EXPECT_NEAR(area.top() + area.height(), bounds.bottom() + margin, 1.0);
}

TEST_F(Saved_Pattern, Empty_Plot_Is_Saved_Too) {
  // A failed computation still yields a figure without a pattern, and that must save to a readable
  // picture.
  Diffraction_Result failed;
  failed.failure = "The angles form no cell";
  const Figure empty = build_pattern_figure(failed, cubic_f_state());
  const QString file = path(QStringLiteral("empty.png"));
  ASSERT_TRUE(save_figure(empty, file, dpi).ok);
  EXPECT_FALSE(QImage(file).isNull());
}

// A file-size limit for the process while it lives, with SIGXFSZ ignored so that a write past
// it fails with EFBIG instead of ending the process; both are restored afterwards.
class File_Size_Limit {
 public:
  // The signal is ignored before the limit drops, so no write can meet the limit with the default
  // action, which ends the process. Only the soft limit is lowered: an unprivileged process may
  // raise that again, but not a lowered hard limit.
  explicit File_Size_Limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in the opposite order: the limit is lifted first, and only then does the signal get its
  // old handler back.
  ~File_Size_Limit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_signal_);
  }
  // A copy would restore the limit and the handler a second time when destroyed, perhaps while
  // another guard is still in force.
  File_Size_Limit(const File_Size_Limit&) = delete;
  File_Size_Limit& operator=(const File_Size_Limit&) = delete;

 private:
  rlimit saved_{};
  void (*saved_signal_)(int) = nullptr;
};

class Save_Past_A_Size_Limit : public Saved_Pattern,
                               public ::testing::WithParamInterface<const char*> {};

// Whatever the writer, a save that cannot write the whole file reports it and leaves the
// earlier file byte for byte; with room enough it writes the whole file.
TEST_P(Save_Past_A_Size_Limit, Fails_And_Keeps_The_Earlier_File) {
  const QString extension = QString::fromLatin1(GetParam());
  const QString reference = path(QStringLiteral("reference.") + extension);
  // A save without a limit measures how long the whole file is; the limits below are set from that
  // length.
  ASSERT_TRUE(save_figure(figure_, reference, dpi).ok);
  const qint64 full_size = QFileInfo(reference).size();
  // The smallest limit has to fall short of the whole file, or the first round would not fail.
  ASSERT_GT(full_size, 4096);

  const QString file = path(QStringLiteral("pattern.") + extension);
  const QByteArray earlier("earlier content");
  // The limits cut the file near its start, halfway and at its last byte. For 50 000 bytes they
  // are 4096, 25 000 and 49 999. The last one catches a writer that ignores an error arriving only
  // with the final flush or close.
  for (const qint64 limit : {qint64{4096}, full_size / 2, full_size - 1}) {
    ASSERT_TRUE(write_all(file, earlier));
    Save_Outcome outcome;
    {
      // The limit holds for the whole process, so the guard lives only for the save; the checks
      // and the test's own output run without it.
      const File_Size_Limit guard(static_cast<rlim_t>(limit));
      outcome = save_figure(figure_, file, dpi);
    }
    EXPECT_FALSE(outcome.ok) << "limit " << limit;
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("pattern.") + extension))
        << outcome.error.toStdString();
    EXPECT_EQ(read_all(file), earlier) << "limit " << limit;
    // The two files are the reference and the kept target.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2) << "a stray temporary file";
  }
  Save_Outcome outcome;
  {
    // With the guard still in place but room to spare the save succeeds, so the failures above
    // come from the limit and not from the guard itself.
    const File_Size_Limit guard(static_cast<rlim_t>(full_size + 4096));
    outcome = save_figure(figure_, file, dpi);
  }
  EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
  EXPECT_EQ(QFileInfo(file).size(), full_size);
}

INSTANTIATE_TEST_SUITE_P(Formats, Save_Past_A_Size_Limit,
                         ::testing::Values("png", "jpg", "tif", "svg", "pdf"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           // The extension doubles as the test's name.
                           return std::string(row.param);
                         });

// A target that is not a regular file is refused and left as it is.
TEST_F(Saved_Pattern, Fifo_And_Link_To_Fifo_Are_Refused_And_Kept) {
  // Opening a FIFO for writing waits until a reader opens it, so a save that did not look at the
  // kind of file first could hang here.
  const std::string fifo = path(QStringLiteral("pipe.png")).toStdString();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const QString link = path(QStringLiteral("link.png"));
  std::filesystem::create_symlink(fifo, link.toStdString());
  // The link is refused for what it points to, so the check has to follow links.
  for (const QString& target : {QString::fromStdString(fifo), link}) {
    const Save_Outcome outcome = save_figure(figure_, target, dpi);
    EXPECT_FALSE(outcome.ok) << target.toStdString();
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("FIFO"))) << outcome.error.toStdString();
  }
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
  // symlink_status does not follow the link, so this shows that the link itself was not replaced
  // by a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link.toStdString())));
  // QDir lists FIFOs only with the System filter. Two entries, the pipe and the link, mean that no
  // temporary file stayed behind.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

TEST_F(Saved_Pattern, Device_Is_Refused_And_Kept) {
  // A node of the null device inside the test's own folder, so that nothing outside it is at
  // stake; making one needs the right to make devices.
  const std::string device = path(QStringLiteral("device.png")).toStdString();
  // Major 1, minor 3 is the null device on Linux.
  if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "this user cannot make a device node";
  }
  const Save_Outcome outcome = save_figure(figure_, QString::fromStdString(device), dpi);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.contains(QStringLiteral("a device"))) << outcome.error.toStdString();
  // A save that renamed a finished file over the target would leave a regular file here in place
  // of the node.
  EXPECT_TRUE(std::filesystem::is_character_file(std::filesystem::symlink_status(device)));
}

// The notes the files must carry, written here by hand.
const Figure_Note notes[] = {
    {"Software", "Orlenta 9.8.7"},
    {"System", "Cubic"},
    {"Voltage", "200 kV"},
    {"Deviation", "10 %"},
};

class Saved_Notes : public Saved_Pattern {
 protected:
  // The base goes first because it builds the figure, whose own notes are then replaced. The tests
  // can so compare against text known in full.
  void SetUp() override {
    Saved_Pattern::SetUp();
    figure_.notes.assign(std::begin(notes), std::end(notes));
  }
};

TEST_F(Saved_Notes, Png_Keeps_Each_Note_As_A_Text_Chunk_And_The_Same_Pixels) {
  const QString file = path(QStringLiteral("notes.png"));
  ASSERT_TRUE(save_figure(figure_, file, dpi).ok);
  QImageReader reader(file);
  for (const Figure_Note& note : notes) {
    EXPECT_EQ(reader.text(QString::fromStdString(note.key)).toStdString(), note.text);
  }
  Figure plain = figure_;
  plain.notes.clear();
  const QString plain_file = path(QStringLiteral("plain.png"));
  ASSERT_TRUE(save_figure(plain, plain_file, dpi).ok);
  // QImage's comparison looks at the pixels and not at the text keys, so two files with different
  // notes can be equal here.
  EXPECT_EQ(QImage(file), QImage(plain_file));  // the notes are not drawn
}

// The PNG's own encoder gives the pixels of the lossless TIFF, and keeps long notes and notes
// beyond Latin-1 (compressed and international text chunks) as they were.
TEST_F(Saved_Notes, Png_Has_The_Pixels_Of_The_Tiff_And_Keeps_Long_And_Unicode_Notes) {
  figure_.notes.push_back({"Comment", std::string(100, 'x') + " spacing 0.2 nm"});
  // The superscript minus, U+207B, lies outside Latin-1, so this note cannot be stored as a
  // Latin-1 text chunk.
  figure_.notes.push_back({"Scale", "0.05 nm\u207b\u00b9 per pixel, \u00c5ngstr\u00f6m"});
  const QString png = path(QStringLiteral("notes.png"));
  const QString tiff = path(QStringLiteral("notes.tif"));
  ASSERT_TRUE(save_figure(figure_, png, dpi).ok);
  ASSERT_TRUE(save_figure(figure_, tiff, dpi).ok);
  QImageReader reader(png);
  for (const Figure_Note& note : figure_.notes) {
    EXPECT_EQ(reader.text(QString::fromStdString(note.key)).toStdString(), note.text) << note.key;
  }
  // Images of different formats compare unequal, so both are brought to 8-bit grey first.
  const QImage from_png = QImage(png).convertToFormat(QImage::Format_Grayscale8);
  const QImage from_tiff = QImage(tiff).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_FALSE(from_png.isNull());
  EXPECT_EQ(from_png, from_tiff);
  // Read without conversion, the PNG must already be 8-bit grey.
  EXPECT_EQ(QImage(png).format(), QImage::Format_Grayscale8);
  EXPECT_EQ(QImage(png).dotsPerMeterX(), QImage(tiff).dotsPerMeterX());
}

// Read back with libtiff, a reader of its own, with the picture through Qt's.
TEST_F(Saved_Notes, Tiff_Keeps_The_Notes_In_Its_Image_Description) {
  const QString file = path(QStringLiteral("notes.tif"));
  ASSERT_TRUE(save_figure(figure_, file, dpi).ok);
  TIFF* tiff = TIFFOpen(file.toLocal8Bit().constData(), "r");
  ASSERT_NE(tiff, nullptr);
  // libtiff owns this string and it lives as long as the open file, so it is compared before
  // TIFFClose.
  char* description = nullptr;
  ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description), 1);
  // One "key: text" line a note, in the order of the notes, with no newline after the last.
  EXPECT_STREQ(description,
               "Software: Orlenta 9.8.7\nSystem: Cubic\nVoltage: 200 kV\nDeviation: 10 %");
  // TIFFGetField writes through an untyped argument, so the variable must have exactly the 32-bit
  // type the tag uses.
  std::uint32_t width = 0;
  EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width), 1);
  EXPECT_EQ(static_cast<int>(width), saved_area(figure_, dpi).width());
  TIFFClose(tiff);

  Figure plain = figure_;
  plain.notes.clear();
  const QString plain_file = path(QStringLiteral("plain.tif"));
  ASSERT_TRUE(save_figure(plain, plain_file, dpi).ok);
  EXPECT_EQ(QImage(file), QImage(plain_file));
}

TEST_F(Saved_Notes, Svg_Keeps_A_Title_And_The_Notes_As_Description) {
  const QString file = path(QStringLiteral("notes.svg"));
  ASSERT_TRUE(save_figure(figure_, file, dpi).ok);
  QXmlStreamReader xml(read_all(file));
  QString title;
  QString description;
  while (!xml.atEnd()) {
    xml.readNext();
    // Only the first non-empty title and description count; later elements of the same name are
    // passed over.
    if (xml.isStartElement() && xml.name() == u"title" && title.isEmpty()) {
      title = xml.readElementText();
    } else if (xml.isStartElement() && xml.name() == u"desc" && description.isEmpty()) {
      description = xml.readElementText();
    }
  }
  // The loop also ends on malformed XML, so the error is checked after it.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(title, QStringLiteral("Electron diffraction pattern"));
  // Only part of the text is matched, which leaves room for other notes around these two.
  EXPECT_TRUE(description.contains(QStringLiteral("System: Cubic\nVoltage: 200 kV")))
      << description.toStdString();
}

// PDF text strings of the document information are UTF-16, big-endian.
QByteArray utf16_big_endian(const QString& text) {
  // Gives the bare code units with no byte order mark, so the result can be found in the middle of
  // a longer string. "O" becomes the bytes 00 4F.
  QByteArray bytes;
  for (const QChar ch : text) {
    bytes.append(static_cast<char>(ch.unicode() >> 8));
    bytes.append(static_cast<char>(ch.unicode() & 0xff));
  }
  return bytes;
}

TEST_F(Saved_Notes, Pdf_Keeps_The_Notes_In_Its_Document_Information) {
  const QString file = path(QStringLiteral("notes.pdf"));
  ASSERT_TRUE(save_figure(figure_, file, dpi).ok);
  const QByteArray bytes = read_all(file);
  ASSERT_TRUE(bytes.contains("/Title")) << "no document title";
  ASSERT_TRUE(bytes.contains("/Creator")) << "no creator";
  EXPECT_TRUE(bytes.contains(utf16_big_endian(QStringLiteral("Orlenta 9.8.7"))));
  // Here the notes are joined by semicolons, not newlines as in the TIFF and SVG. The search runs
  // on raw bytes, so it also requires these strings to be stored uncompressed.
  EXPECT_TRUE(bytes.contains(utf16_big_endian(QStringLiteral("System: Cubic; Voltage: 200 kV"))));
}

}  // namespace
}  // namespace orlenta
