/*
 * Maps a short name to a path under the data folder and reads, replaces, extends or removes the
 * file there. The path is fixed in the constructor, and the other methods work on it without
 * keeping the file open. Failures come back as false or nullopt rather than as exceptions from the
 * filesystem calls, and saving, appending and loading also log them.
 */
#include "sdk/QFile.h"

#include <fstream>

#include "platform/DataFolder.h"
#include "platform/formats/Files.h"
#include "sdk/QLogger.h"

namespace sw {
namespace {
// The match is case-sensitive: "a.txt" stays as it is, while "a.TXT" becomes "a.TXT.txt".
bool EndsWithTxt(const std::string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
}
}  // namespace

QFile::QFile(const std::string& name) {
  std::string file = EndsWithTxt(name) ? name : name + ".txt";
  // relative_path drops a leading slash; without that, joining an absolute name would discard the
  // data folder.
  path_ = DataFolder::Path() / "data" / std::filesystem::path(file).relative_path();
}

QFile QFile::Join(std::initializer_list<std::string> parts) {
  std::filesystem::path joined;
  for (const auto& p : parts) joined /= p;
  return QFile(joined.string());
}

bool QFile::Save(const Json& object) const { return Save(DumpJson(object)); }

bool QFile::Save(const std::string& text) const {
  std::string error;
  if (!Files::WriteAtomic(path_, std::string_view(text), &error, 0600)) {
    QLogger::Core().LogError("Failed to save data to: " + path_.string() + " (" + error + ")");
    return false;
  }
  return true;
}

bool QFile::Append(const std::string& text) const {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  out << text;
  // Flushed before the check so that a failed write shows in the stream state.
  out.flush();
  if (!out) {
    QLogger::Core().LogError("Failed to save data to: " + path_.string());
    return false;
  }
  return true;
}

std::optional<std::string> QFile::Load() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(path_, ec);
  // The size is checked before reading, so an oversized file is never pulled into memory; a
  // missing file sets ec and ends here too.
  if (ec || size > kMaxBytes) {
    QLogger::Core().LogWarning("Failed to load file from: " + path_.string());
    return std::nullopt;
  }
  auto text = Files::ReadText(path_);
  if (!text) QLogger::Core().LogWarning("Failed to load file from: " + path_.string());
  return text;
}

bool QFile::Delete() const {
  std::error_code ec;
  return std::filesystem::remove(path_, ec);
}

bool QFile::Exists() const {
  std::error_code ec;
  return std::filesystem::exists(path_, ec);
}

}  // namespace sw
