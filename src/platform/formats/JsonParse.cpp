#include "platform/formats/JsonParse.h"

#include <fstream>
#include <set>
#include <system_error>
#include <vector>

namespace sw {
namespace {

bool Refuse(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

// The parser's messages quote the bytes it stopped at, which may be anything; keep printable ASCII so
// the reason can go into logs and JSON answers as it stands.
std::string Printable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    out += (u >= 0x20 && u < 0x7f) ? c : '?';
  }
  return out;
}

// Deepest nesting of arrays and objects, counted without building anything. Brackets inside texts
// do not count; the text's own syntax is left to the parser, except for NUL bytes: the parser takes
// one outside a string for the end of the text, so "123\0junk" would read as 123.
bool CheckDepth(std::string_view text, int maxDepth, std::string* error) {
  int depth = 0;
  bool inText = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inText) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inText = false;
      continue;
    }
    if (c == '"') {
      inText = true;
    } else if (c == '\0') {
      return Refuse(error, "a NUL byte at byte " + std::to_string(i + 1));
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth)
        return Refuse(error, "nested deeper than " + std::to_string(maxDepth) + " levels at byte " +
                                 std::to_string(i + 1));
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

struct DuplicateKey {
  std::string key;
};

}  // namespace

std::optional<Json> ParseJsonChecked(std::string_view text, std::string* error, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes) {
    Refuse(error, "the text is " + std::to_string(text.size()) + " bytes, over the limit of " +
                      std::to_string(limits.maxBytes));
    return std::nullopt;
  }
  if (!CheckDepth(text, limits.maxDepth, error)) return std::nullopt;
  try {
    if (!limits.uniqueKeys) return Json::parse(text.begin(), text.end());
    // The keys of each open object, innermost last.
    std::vector<std::set<std::string>> open;
    auto check = [&open](int depth, Json::parse_event_t event, Json& parsed) {
      (void)depth;
      switch (event) {
        case Json::parse_event_t::object_start:
          open.emplace_back();
          break;
        case Json::parse_event_t::object_end:
          if (!open.empty()) open.pop_back();
          break;
        case Json::parse_event_t::key: {
          if (open.empty()) break;
          const std::string& key = parsed.get_ref<const std::string&>();
          if (!open.back().insert(key).second) throw DuplicateKey{key};
          break;
        }
        default:
          break;
      }
      return true;
    };
    return Json::parse(text.begin(), text.end(), check);
  } catch (const DuplicateKey& d) {
    Refuse(error, "the key \"" + Printable(d.key.substr(0, 60)) + "\" is given twice in one object");
  } catch (const Json::exception& e) {
    // Syntax errors, and numbers too large for a double (out_of_range 406).
    Refuse(error, "not valid JSON (" + Printable(e.what()) + ")");
  }
  return std::nullopt;
}

std::optional<Json> ReadJsonFile(const std::filesystem::path& file, std::string* error,
                                 const JsonLimits& limits) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Refuse(error, file.string() + ": cannot be read");
    return std::nullopt;
  }
  auto overLimit = [&](const std::string& size) {
    Refuse(error, file.string() + ": the file is " + size + " bytes, over the limit of " +
                      std::to_string(limits.maxBytes));
    return std::nullopt;
  };
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > limits.maxBytes) return overLimit(std::to_string(size));
  // Never more than one buffer past the cap, whatever the file turns out to hold.
  std::string text;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > limits.maxBytes) return overLimit("more than " + std::to_string(limits.maxBytes));
  }
  std::string reason;
  auto j = ParseJsonChecked(text, &reason, limits);
  if (!j) Refuse(error, file.string() + ": " + reason);
  return j;
}

std::string DumpJson(const Json& j, int indent) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sw
