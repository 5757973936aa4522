/*
 * Keeps named calibration profiles in a JSON file. read_profiles sorts the list's entries into
 * profiles and raw values it cannot use, keep_profile changes the profiles in memory, and
 * write_profiles writes both groups out again as a whole new file. The Profile_File that was read
 * should be the one written back: it carries the unused entries and the flag that makes
 * write_profiles copy an unreadable file aside first.
 */
#include "output/calibration_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace orlenta {

namespace {

constexpr const char* file_name = "calibration_profiles.json";
constexpr const char* list_key = "profiles";

// A number of an entry: nothing when it is missing or not finite.
std::optional<double> number_of(const QJsonObject& entry, const char* key) {
  // A missing key gives an undefined value, which is no double; a number written as a string is
  // refused in the same way.
  const QJsonValue value = entry.value(QLatin1String(key));
  if (!value.isDouble() || !std::isfinite(value.toDouble())) {
    return std::nullopt;
  }
  return value.toDouble();
}

// The profile an entry holds; nothing when it is no profile (a name, and a positive scale).
std::optional<Calibration_Profile> profile_of(const QJsonValue& value) {
  if (!value.isObject()) {
    return std::nullopt;
  }
  const QJsonObject entry = value.toObject();
  const std::optional<double> scale = number_of(entry, "scale_nm_inv_per_px");
  const QString name = entry.value(QLatin1String("name")).toString();
  // A name that is missing or no string arrives here as an empty one. Only the name and the scale
  // are required.
  if (name.isEmpty() || !scale || !(*scale > 0)) {
    return std::nullopt;
  }
  Calibration_Profile profile;
  profile.name = name.toStdString();
  profile.scale_nm_inv_per_px = *scale;
  profile.ellipticity = number_of(entry, "ellipticity").value_or(0.0);
  profile.ellipse_angle_deg = number_of(entry, "ellipse_angle_deg").value_or(0.0);
  profile.accvolt_kv = number_of(entry, "voltage_kv").value_or(0.0);
  profile.camera_m = number_of(entry, "camera_m").value_or(0.0);
  // Stays empty when missing, unlike the fields above, so that no length can be told from a length
  // of 0.
  profile.camera_length_m = number_of(entry, "camera_length_m");
  return profile;
}

QJsonObject entry_of(const Calibration_Profile& profile) {
  QJsonObject entry{
      {"name", QString::fromStdString(profile.name)},
      {"scale_nm_inv_per_px", profile.scale_nm_inv_per_px},
      {"ellipticity", profile.ellipticity},
      {"ellipse_angle_deg", profile.ellipse_angle_deg},
      {"voltage_kv", profile.accvolt_kv},
      {"camera_m", profile.camera_m},
  };
  // Left out when not set, so that reading the entry back gives an empty value again.
  if (profile.camera_length_m) {
    entry.insert("camera_length_m", *profile.camera_length_m);
  }
  return entry;
}

std::string unreadable_reason(const QString& path, const QString& why) {
  return QDir::toNativeSeparators(path).toStdString() + " is no list of calibration profiles (" +
         why.toStdString() + ")";
}

// Copies an unreadable file aside, to a name not yet taken.
Result<void> set_aside(const QString& path) {
  QString aside = path + ".unreadable";
  // With .unreadable and .unreadable-2 taken, the copy goes to .unreadable-3. QFile::copy does not
  // overwrite, so earlier copies survive.
  for (int n = 2; QFileInfo::exists(aside); ++n) {
    aside = path + ".unreadable-" + QString::number(n);
  }
  if (!QFile::copy(path, aside)) {
    return failure("cannot keep the unreadable " + QDir::toNativeSeparators(path).toStdString() +
                   " as " + QDir::toNativeSeparators(aside).toStdString());
  }
  return {};
}

}  // namespace

QString default_profiles_path() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
      .filePath(file_name);
}

Profile_File read_profiles(const QString& path) {
  Profile_File out;
  QFile file(path);
  if (!file.exists()) {
    return out;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    out.problem = "cannot read " + QDir::toNativeSeparators(path).toStdString() + ": " +
                  file.errorString().toStdString();
    // A file that exists but cannot be opened counts as unreadable too, so a later write has to
    // copy it aside before replacing it.
    out.unreadable = true;
    return out;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) {
    out.problem = unreadable_reason(path, error.errorString());
    out.unreadable = true;
    return out;
  }
  // A top-level array and an object without the key both end as a value that is no array, and are
  // reported like broken JSON.
  const QJsonValue list =
      document.isObject() ? document.object().value(QLatin1String(list_key)) : QJsonValue();
  if (!list.isArray()) {
    out.problem = unreadable_reason(path, QString("no \"%1\" list").arg(list_key));
    out.unreadable = true;
    return out;
  }
  for (const QJsonValue& value : list.toArray()) {
    if (std::optional<Calibration_Profile> profile = profile_of(value)) {
      out.profiles.push_back(std::move(*profile));
    } else {
      out.unread.append(value);
    }
  }
  if (!out.unread.isEmpty()) {
    const qsizetype count = out.unread.size();
    out.problem = (count == 1 ? std::string("an entry") : std::to_string(count) + " entries") +
                  " of " + QDir::toNativeSeparators(path).toStdString() +
                  (count == 1 ? " is" : " are") + " no profile, kept as it stands";
  }
  return out;
}

void keep_profile(Profile_File& file, Calibration_Profile profile) {
  // Names are compared exactly, case included. A match is replaced where it stands, so the order
  // of the list is kept.
  const auto same = std::find_if(
      file.profiles.begin(), file.profiles.end(),
      [&profile](const Calibration_Profile& kept) { return kept.name == profile.name; });
  if (same != file.profiles.end()) {
    *same = std::move(profile);
  } else {
    file.profiles.push_back(std::move(profile));
  }
}

Result<void> write_profiles(const QString& path, const Profile_File& file) {
  // A file that has gone since it was read leaves nothing to copy. When the copy fails, the write
  // stops before the original is touched.
  if (file.unreadable && QFileInfo::exists(path)) {
    if (Result<void> kept = set_aside(path); !kept) {
      return kept;
    }
  }
  QJsonArray list;
  for (const Calibration_Profile& profile : file.profiles) {
    list.append(entry_of(profile));
  }
  // These follow the profiles, whatever their place was in the file read.
  for (const QJsonValue& value : file.unread) {
    list.append(value);
  }
  const QString where = QDir::toNativeSeparators(path);
  // QSaveFile does not make missing folders.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    return failure("cannot make the folder of " + where.toStdString());
  }
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) {
    return failure("cannot write " + where.toStdString() + ": " + out.errorString().toStdString());
  }
  // The result of write() needs no check here: QSaveFile remembers a write error, and commit()
  // then fails and leaves the old file in place.
  out.write(QJsonDocument(QJsonObject{{list_key, list}}).toJson());
  if (!out.commit()) {
    return failure("cannot write " + where.toStdString() + ": " + out.errorString().toStdString());
  }
  return {};
}

}  // namespace orlenta
