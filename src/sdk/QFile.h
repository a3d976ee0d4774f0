#pragma once
// A file of the SDK, named relative to its folder: <data folder>/data/<name>, with ".txt" added unless
// the name ends in it already. Writes replace the file whole through a temporary file and a rename,
// so a reader (or a restart after a kill) sees the old file or the new one, never half of one.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/formats/JsonParse.h"

namespace sw {

class QFile {
 public:
  explicit QFile(const std::string& name);
  // Joins name parts as folders: QFile::Join({"Sdk", "Data"}) names data/Sdk/Data.txt.
  static QFile Join(std::initializer_list<std::string> parts);

  bool Save(const Json& object) const;       // the object's JSON, replacing the file
  bool Save(const std::string& text) const;  // the text, replacing the file
  bool Append(const std::string& text) const;
  std::optional<std::string> Load() const;  // nullopt (with a warning) when it cannot be read
  bool Delete() const;
  bool Exists() const;
  const std::filesystem::path& path() const { return path_; }

  // Files above this are not read (the SDK's own files are a few hundred KB at most).
  static constexpr size_t kMaxBytes = 8u << 20;

 private:
  std::filesystem::path path_;
};

}  // namespace sw
