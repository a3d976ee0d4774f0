#pragma once
// A fast JSON string writer for the SDK's wire texts (a batch of 500 logs is about 1 MB, written
// twice over: the record inside its wrapper, the wrapper inside the batch). Bytes that are not UTF-8
// are written as U+FFFD, as DumpJson does, so outside text can never make a wrapper unreadable.
#include <string>
#include <string_view>

namespace sw {

// Appends `text` as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view text);
inline std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  AppendJsonString(out, text);
  return out;
}

}  // namespace sw
