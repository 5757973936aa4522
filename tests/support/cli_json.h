// The JSON a tool run in-process wrote, read back for the tests.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

#include "cli_run.h"

namespace orlenta::test {

// The object a successful run wrote; a failure of the test when it did not succeed, wrote to
// standard error or wrote no JSON.
inline QJsonObject json_output(const Cli_Run& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

// A JSON array of whole numbers.
inline std::vector<int> ints(const QJsonValue& value) {
  std::vector<int> out;
  for (const QJsonValue& item : value.toArray()) {
    out.push_back(item.toInt());
  }
  return out;
}

}  // namespace orlenta::test
