// Synthetic recording of face-centred cubic along [1 1 0], written as TIFF and DM4 files.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "synthetic_indexing.h"

// A synthetic recording of a known crystal and zone, written as the files the tools and the
// windows open.
namespace orlenta::test {

// Face-centred cubic a = 0.4 nm seen along [1 1 0] at 200 kV: a recording 512 pixels wide with
// the beam off the middle, turned by 23 degrees, at a scale 2 % off the nominal one.
inline constexpr double cube_edge_nm = 0.4;
inline constexpr double recorded_nominal_scale = 0.05;  // nm^-1 per pixel
inline constexpr double recorded_true_scale = recorded_nominal_scale * 1.02;
inline constexpr int side_px = 512;

inline const std::vector<std::string> fcc_options = {"--system", "cubic", "--lattice", "F",
                                                     "--a",      "0.4",   "--voltage", "200"};

inline Indexing_Crystal fcc_crystal() {
  Indexing_Crystal crystal;
  crystal.cell = {cube_edge_nm, cube_edge_nm, cube_edge_nm, 90, 90, 90};
  crystal.system_no = system_code::cubic;
  crystal.bravais = lattice_code::face_centred;
  return crystal;
}

inline Synthetic_Case fcc_case() {
  Synthetic_Case c;
  c.zone.system = system_code::cubic;
  c.zone.description = "fcc a = 0.4 nm along [1 1 0]";
  c.zone.request = request()
                       .cubic(cube_edge_nm, lattice_code::face_centred)
                       .zone(1, 1, 0)
                       .voltage(zone_accvolt_kv);
  c.nominal_scale = recorded_nominal_scale;
  c.setup.width_px = side_px;
  c.setup.height_px = side_px;
  c.setup.truth = {260.3, 249.6, 23.0, recorded_true_scale, false};
  const double reach = std::hypot(side_px, side_px) * recorded_true_scale;
  const Result<Zone_Simulation> zone =
      simulate_zone(fcc_crystal(), zone_accvolt_kv, Zone_Axis{1, 1, 0}, reach);
  EXPECT_TRUE(zone.ok()) << zone.error();
  c.zone.spots = zone->spots;
  c.image = render_synthetic_pattern(c.zone.spots, c.setup);
  return c;
}

// The recording as a file the tools read; a DM4 file carries the true scale in 1/nm.
inline std::string write_recording(const QTemporaryDir& dir, const Synthetic_Case& c,
                                   Recording_Format format) {
  const std::vector<std::byte> pixels = uint16_pixels(c.image);
  const Result<std::vector<std::byte>> file =
      format == Recording_Format::tiff
          ? write_tiff({c.image.width(), c.image.height(), Pixel_Type::uint16, pixels})
          : write_dm({c.image.width(), c.image.height(), Pixel_Type::uint16, pixels,
                      Pixel_Calibration{recorded_true_scale, recorded_true_scale, "1/nm"}},
                     {format == Recording_Format::dm3 ? Dm_Version::dm3 : Dm_Version::dm4});
  EXPECT_TRUE(file.ok()) << file.error();
  const QString path =
      dir.filePath(format == Recording_Format::tiff ? "recorded.tif" : "recorded.dm4");
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(file->data()), static_cast<qint64>(file->size()));
  return path.toStdString();
}

// A suite that writes the recording once, as a 16-bit TIFF and as a DM4, in a folder of its own.
class Recorded_Fcc_Suite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    recording = new Synthetic_Case(fcc_case());
    dir = new QTemporaryDir;
    tiff_path = write_recording(*dir, *recording, Recording_Format::tiff);
    dm4_path = write_recording(*dir, *recording, Recording_Format::dm4);
  }
  static void TearDownTestSuite() {
    delete dir;
    delete recording;
  }

  static inline Synthetic_Case* recording = nullptr;
  static inline QTemporaryDir* dir = nullptr;
  static inline std::string tiff_path;
  static inline std::string dm4_path;
};

}  // namespace orlenta::test
