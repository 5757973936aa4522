/*
 * Checks how the index command handles one recorded pattern offered together with several crystal
 * structures. The fixture draws an aluminium pattern, saves it as a TIFF beside four CIF files in
 * a temporary folder, and turns those paths into a command line. The tests vary which structures
 * go on that line, then read the JSON answer, the exit status and the standard error. One run
 * holds the true phase, one lacks it, and the last runs ask for things that several structures
 * cannot share.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli_json.h"
#include "cli_run.h"
#include "image/tiff_io.h"
#include "phase_recordings.h"
#include "structure/read_cif.h"

namespace orlenta {
namespace {

// SetUp multiplies the recording's own scale by this, so the command line carries a scale that is
// too large and the true phase must still be found.
constexpr double given_scale_factor = 1.03;  // the calibration 3 % off

// Also writes the binary TIFF: the length comes from the view, so zero bytes do not cut the file
// short. The QFile closes on return, so the content is flushed before a tool opens the path.
std::string write_text(const QTemporaryDir& dir, const QString& name, std::string_view text) {
  const QString path = dir.filePath(name);
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text.data(), static_cast<qint64>(text.size()));
  return path.toStdString();
}

// An aluminium [0 0 1] pattern as an uncalibrated 16-bit TIFF, and the four CIF files.
class Phase_Cli : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const Result<Crystal_Structure> aluminium = read_cif_text(test::aluminium_cif);
    ASSERT_TRUE(aluminium.ok()) << aluminium.error();
    const test::Phase_Recording recording;
    const Pattern_Image image = test::phase_recording(*aluminium, recording);
    // Two bytes for each pixel, in the machine's own byte order. The cast below drops fractions,
    // so the drawn values have to lie within 0 to 65535.
    std::vector<std::byte> pixels(image.values().size() * sizeof(std::uint16_t));
    for (std::size_t i = 0; i < image.values().size(); ++i) {
      const auto count = static_cast<std::uint16_t>(image.values()[i]);
      std::memcpy(pixels.data() + i * sizeof count, &count, sizeof count);
    }
    const Result<std::vector<std::byte>> tiff =
        write_tiff({image.width(), image.height(), Pixel_Type::uint16, pixels});
    ASSERT_TRUE(tiff.ok()) << tiff.error();
    image_ =
        write_text(dir_, "al_001.tif", {reinterpret_cast<const char*>(tiff->data()), tiff->size()});
    // Taken from the recording that drew the image, so the two cannot drift apart. std::to_string
    // keeps six decimals.
    scale_ = std::to_string(recording.scale_nm_inv_per_px * given_scale_factor);
    // The order matters: arguments() skips files from the front, so aluminium has to stay first
    // for arguments(1) to leave out just the true phase.
    cifs_ = {write_text(dir_, "al.cif", test::aluminium_cif),
             write_text(dir_, "nacl.cif", test::rock_salt_cif),
             write_text(dir_, "mg.cif", test::magnesium_cif),
             write_text(dir_, "rutile.cif", test::rutile_cif)};
  }

  // Eight strings of common options, then a pair for each CIF from first_cif on: arguments(0)
  // names four files and arguments(1) the last three.
  std::vector<std::string> arguments(std::size_t first_cif) const {
    std::vector<std::string> out{"--image",           image_, "--scale",   scale_,
                                 "--scale-tolerance", "5",    "--voltage", "200"};
    for (std::size_t i = first_cif; i < cifs_.size(); ++i) {
      out.insert(out.end(), {"--cif", cifs_[i]});
    }
    return out;
  }

  QTemporaryDir dir_;
  std::string image_;
  std::string scale_;
  std::vector<std::string> cifs_;
};

TEST_F(Phase_Cli, NamesThePhaseOfEachCandidateAndTheConfidentOne) {
  const QJsonObject out = test::json_output(test::run_index(arguments(0)));
  EXPECT_TRUE(out["confident"].toBool());
  EXPECT_EQ(out["phase"].toString(), "Aluminium");
  EXPECT_TRUE(out.contains("fit"));
  const QJsonArray phases = out["phases"].toArray();
  ASSERT_EQ(phases.size(), 4);
  // The phases follow the order of the --cif options, so index 1 is the rock salt file.
  EXPECT_EQ(phases[1].toString(), "Halite");
  const QJsonArray candidates = out["candidates"].toArray();
  ASSERT_FALSE(candidates.isEmpty());
  EXPECT_EQ(candidates[0].toObject()["phase"].toString(), "Aluminium");
  EXPECT_TRUE(candidates[0].toObject()["confident"].toBool());
  // Just the first candidate may be confident, but the others still have to say which phase they
  // belong to.
  for (qsizetype i = 1; i < candidates.size(); ++i) {
    EXPECT_FALSE(candidates[i].toObject()["confident"].toBool());
    EXPECT_TRUE(candidates[i].toObject().contains("phase"));
  }
}

// Without aluminium's CIF the best tries are still listed, none confident, and the standard
// error says why.
TEST_F(Phase_Cli, SaysNoConfidentMatchWhenThePhaseIsNotAmongTheCifs) {
  const test::Cli_Run run = test::run_index(arguments(1));
  // Finding no sure match is an answer, not an error, so the status stays 0, unlike the refusals
  // below.
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  EXPECT_FALSE(out["confident"].toBool());
  EXPECT_FALSE(out.contains("phase"));
  EXPECT_TRUE(out["verdict"].toString().startsWith("no confident match"));
  for (const QJsonValue& c : out["candidates"].toArray()) {
    EXPECT_NE(c.toObject()["phase"].toString(), "Aluminium");
    EXPECT_FALSE(c.toObject()["confident"].toBool());
  }
  EXPECT_NE(run.err.find("not sure of"), std::string::npos) << run.err;
}

struct Refusal_Row {
  const char* name;
  std::vector<std::string> extra;
  // True starts from the fixture's image and all four CIFs, false from two CIFs alone, which is
  // already enough to count as several.
  bool image;
  const char* message_part;
};

TEST_F(Phase_Cli, RefusesWhatSeveralCifsCannotTake) {
  const Refusal_Row rows[] = {
      {"without an image", {"--r", "5,5", "--angle", "90"}, false, "need a recorded pattern"},
      {"one block for all", {"--block", "Al"}, true, "names a block of one --cif file"},
  };
  for (const Refusal_Row& row : rows) {
    std::vector<std::string> args =
        row.image ? arguments(0) : std::vector<std::string>{"--cif", cifs_[0], "--cif", cifs_[1]};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    const test::Cli_Run run = test::run_index(args);
    EXPECT_EQ(run.status, 2) << row.name;
    EXPECT_EQ(run.out, "") << row.name;
    EXPECT_NE(run.err.find(row.message_part), std::string::npos) << row.name << ": " << run.err;
  }
}

}  // namespace
}  // namespace orlenta
