/*
 * Prints a pattern image's description as JSON, parses the text back and compares the fields, so
 * key order and spacing play no part. One image carries a calibration and a note and must show
 * both; the other has neither and must leave those keys out.
 */
#include "tools/image_report.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>
#include <vector>

namespace orlenta {
namespace {

QJsonObject described(const Pattern_Image& image) {
  std::ostringstream out;
  write_image_description_json(out, image);
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error);
  // An ASSERT cannot stand in a function that returns a value. Text that does not parse is
  // recorded as a failure here and leaves an empty object.
  EXPECT_EQ(error.error, QJsonParseError::NoError) << out.str();
  return document.object();
}

TEST(Image_Description, StatesTheScalePerAxisTheUnitsTheOriginAndTheNotes) {
  // The two scales and the two origin coordinates differ, so a swapped axis shows.
  Pattern_Image image =
      Pattern_Image::from_values(
          2, 2, Pixel_Type::int32, {1, 2, 3, 4},
          Pixel_Calibration{0.174, 0.181, "1/nm", Calibration_Origin{-786.0, 43.5}})
          .value();
  image.add_note("the file holds 2 images; the first listed was read");
  const QJsonObject json = described(image);
  EXPECT_EQ(json["scale"].toArray(), (QJsonArray{0.174, 0.181}));
  EXPECT_EQ(json["units"].toString(), "1/nm");
  EXPECT_EQ(json["origin_px"].toArray(), (QJsonArray{-786.0, 43.5}));
  EXPECT_EQ(json["notes"].toArray(),
            QJsonArray{"the file holds 2 images; the first listed was read"});
}

TEST(Image_Description, AnUncalibratedImageHasNoScaleOriginOrNotes) {
  const QJsonObject json =
      described(Pattern_Image::from_values(1, 1, Pixel_Type::uint8, {5}).value());
  // An empty object would lack the four keys too; the width shows that a description was written.
  EXPECT_EQ(json["width"].toInt(), 1);
  for (const char* key : {"scale", "units", "origin_px", "notes"}) {
    EXPECT_FALSE(json.contains(key)) << key;
  }
}

}  // namespace
}  // namespace orlenta
