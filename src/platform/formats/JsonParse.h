#pragma once
// The one way the game reads JSON that comes from outside (level files, bundles, server answers and
// requests, settings and asset tables): a byte cap and a nesting cap checked before anything is
// built, then a parse that never throws. Deep nesting is refused up front because copying, comparing
// and writing a JSON value recurse once per level, and a few hundred kilobytes of "[[[[" are enough
// to run any thread out of stack.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

using Json = nlohmann::ordered_json;

struct JsonLimits {
  // The game's own documents nest 8 deep at most (a level's item drag scale); 64 leaves room for
  // free-form records such as remote settings without letting the recursion get anywhere near the
  // stack's end.
  int maxDepth = 64;
  // Far above any document the game or its server exchanges (levels are a few kilobytes, a
  // resource list a few hundred); texts above it are refused before they are scanned.
  size_t maxBytes = 8u << 20;
  // A key given twice in one object is refused. JSON leaves such texts open to each reader's choice
  // (first or last wins), so a text checked by one reader and stored for another must not have any.
  bool uniqueKeys = false;
};

// Parses JSON text within the limits. Nullopt when the text is over a limit or not valid JSON (a NUL
// byte outside a string included: it does not end the text); the reason ("nested deeper than 64
// levels at byte 65", "a NUL byte at byte 4", "not valid JSON: ...") goes to *error.
std::optional<Json> ParseJsonChecked(std::string_view text, std::string* error = nullptr,
                                     const JsonLimits& limits = {});

// Reads a file of JSON within the limits (a file above the byte cap is not read at all). The error
// names the file.
std::optional<Json> ReadJsonFile(const std::filesystem::path& file, std::string* error = nullptr,
                                 const JsonLimits& limits = {});

// JSON text for a value that may hold text from outside: bytes that are not UTF-8 are written as
// U+FFFD instead of throwing (plain dump() throws on them, which has aborted answers and logs).
std::string DumpJson(const Json& j, int indent = -1);

}  // namespace sw
