// The file of named calibration profiles in the user's configuration folder.
#pragma once

#include <QJsonArray>
#include <QString>
#include <string>
#include <vector>

#include "base/result.h"
#include "figure/calibration_profile.h"

namespace orlenta {

// The profiles of a file, and what of it could not be read: entries not understood are kept as
// they stand, so that writing the file back loses none of them.
struct Profile_File {
  std::vector<Calibration_Profile> profiles;
  QJsonArray unread;
  // Why the file, or some of its entries, could not be read; empty when all were.
  std::string problem;
  // The file holds no profile list at all: it is set aside before it is written anew.
  bool unreadable = false;
};

// calibration_profiles.json in the user's configuration folder for Orlenta.
QString default_profiles_path();

// The profiles at `path`; none, and no problem, when there is no file yet.
Profile_File read_profiles(const QString& path);

// `profile` in the place of the one of its name, else after the others.
void keep_profile(Profile_File& file, Calibration_Profile profile);

// Writes the profiles (and the entries not understood) to `path` in one step: a failed write
// leaves the file as it was. An unreadable file is first copied beside it, to
// "<path>.unreadable" (numbered when that exists). The folder is made when missing.
Result<void> write_profiles(const QString& path, const Profile_File& file);

}  // namespace orlenta
