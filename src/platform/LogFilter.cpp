#include "platform/LogFilter.h"

#include <array>
#include <cctype>

namespace sw {
// Named inside the anonymous namespace: unity builds put this file beside others with short helpers.
namespace {
namespace filter {
constexpr std::string_view kMark = "(redacted)";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr size_t kLongestKey = 64;

enum class Kind { None, Id, Secret };

bool IsKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.' || c == '-';
}

Kind KindOf(std::string_view key) {
  std::string k;
  for (char c : key)
    if (std::isalnum(static_cast<unsigned char>(c)))
      k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (k.empty()) return Kind::None;
  static constexpr std::array<std::string_view, 12> kIds = {
      "deviceid",  "advertisingid", "adid",         "gaid",           "idfa",     "idfv",
      "accountid", "userid",        "useruniqueid", "customeruserid", "playerid", "installationid"};
  for (auto id : kIds)
    if (k == id) return Kind::Id;
  if (k == "authorization" || k == "cookie" || k == "setcookie") return Kind::Secret;
  static constexpr std::array<std::string_view, 7> kSecretEnds = {
      "token", "password", "passwd", "secret", "apikey", "privatekey", "secretkey"};
  for (auto end : kSecretEnds)
    if (k.size() >= end.size() && k.compare(k.size() - end.size(), end.size(), end) == 0) return Kind::Secret;
  if (k.rfind("encryptionkey", 0) == 0) return Kind::Secret;
  return Kind::None;
}

std::string Mask(std::string_view value, Kind kind) {
  if (kind == Kind::Id && value.size() >= 8) {
    bool plain = true;
    for (char c : value.substr(0, 4))
      plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '-');
    if (plain) return std::string(value.substr(0, 4)) + std::string(kEllipsis) + std::string(kMark);
  }
  return std::string(kMark);
}

// A value redacted already (a line that quotes a logged line): exactly one of Mask's results, whose
// closing parenthesis may have ended the value's scan.
bool Masked(std::string_view t, size_t vs, size_t ve) {
  std::string_view v = t.substr(vs, ve < t.size() && t[ve] == ')' ? ve + 1 - vs : ve - vs);
  std::string tail = std::string(kEllipsis) + std::string(kMark);
  return v == kMark || (v.size() == 4 + tail.size() && v.substr(4) == tail);
}

size_t BackslashesBefore(std::string_view t, size_t pos, size_t floor = 0) {
  size_t n = 0;
  while (pos > floor + n && t[pos - n - 1] == '\\') ++n;
  return n;
}

// True when t[at..] is `level` backslashes and a quote.
bool IsQuote(std::string_view t, size_t at, size_t level) {
  if (at + level >= t.size()) return false;
  for (size_t k = 0; k < level; ++k)
    if (t[at + k] != '\\') return false;
  return t[at + level] == '"';
}

size_t SkipSpaces(std::string_view t, size_t i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  return i;
}

// JSON members at any depth of escaping: a key's opening quote with n backslashes before it is closed,
// and its string value opened and closed, by a quote with the same n. A value whose close is not found
// as expected is redacted further than needed, never less.
std::string RedactJson(std::string_view t) {
  std::string out;
  size_t copied = 0, i = 0;
  while ((i = t.find('"', i)) != std::string_view::npos) {
    size_t q = i, level = BackslashesBefore(t, q);
    size_t ks = q + 1, ke = ks;
    while (ke < t.size() && ke - ks <= kLongestKey && IsKeyChar(t[ke])) ++ke;
    if (ke == ks || !IsQuote(t, ke, level)) {
      i = q + 1;
      continue;
    }
    size_t p = SkipSpaces(t, ke + level + 1);
    if (p >= t.size() || t[p] != ':') {
      i = q + 1;
      continue;
    }
    p = SkipSpaces(t, p + 1);
    Kind kind = KindOf(t.substr(ks, ke - ks));
    if (kind == Kind::None || p >= t.size()) {
      i = p;
      continue;
    }
    if (IsQuote(t, p, level)) {
      size_t vs = p + level + 1, ve = vs;
      for (;; ++ve) {
        ve = t.find('"', ve);
        if (ve == std::string_view::npos || BackslashesBefore(t, ve, vs) == level) break;
      }
      size_t close = ve == std::string_view::npos ? t.size() : ve - level;
      std::string_view value = t.substr(vs, close - vs);
      if (!value.empty() && !Masked(t, vs, close)) {
        out.append(t.substr(copied, vs - copied));
        out += Mask(value, kind);
        copied = close;
      }
      i = close;
      if (i >= t.size()) break;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(t[p])) || t[p] == '-') {
      size_t ve = p;
      while (ve < t.size() && (std::isalnum(static_cast<unsigned char>(t[ve])) || t[ve] == '.' ||
                               t[ve] == '-' || t[ve] == '+'))
        ++ve;
      std::string quote = std::string(level, '\\') + '"';
      out.append(t.substr(copied, p - copied));
      out += quote + std::string(kMark) + quote;  // a number id is short: none of it stays
      copied = i = ve;
      continue;
    }
    i = p;  // null, true, an object: nothing in clear
  }
  out.append(t.substr(copied));
  return out;
}

bool EndsValue(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '&' || c == ',' || c == ';' || c == '"' ||
         c == '\'' || c == '\\' || c == ')' || c == ']' || c == '}' || c == '<' || c == '>';
}

// key=value (queries, settings) and "Name: value" (headers).
std::string RedactPairs(std::string_view t) {
  std::string out;
  size_t copied = 0;
  for (size_t e = 0; e < t.size(); ++e) {
    if (t[e] != '=' && t[e] != ':') continue;
    size_t ks = e;
    while (ks > 0 && e - ks < kLongestKey && IsKeyChar(t[ks - 1])) --ks;
    if (ks == e || ks < copied) continue;
    size_t vs = e + 1;
    if (t[e] == ':') {
      if (vs >= t.size() || t[vs] != ' ') continue;  // "http://", "12:30"
      vs = SkipSpaces(t, vs);
    }
    Kind kind = KindOf(t.substr(ks, e - ks));
    if (kind == Kind::None || vs >= t.size()) continue;
    // "Authorization: Bearer abc": the scheme stays, the credentials go.
    for (std::string_view scheme : {"Bearer ", "Basic ", "Digest ", "Token "})
      if (kind == Kind::Secret && t.substr(vs, scheme.size()) == scheme)
        vs = SkipSpaces(t, vs + scheme.size());
    size_t ve = vs;
    if (vs < t.size() && (t[vs] == '"' || t[vs] == '\'')) {
      char q = t[vs++];
      ve = t.find(q, vs);
      if (ve == std::string_view::npos) ve = t.size();
    } else {
      while (ve < t.size() && !EndsValue(t[ve])) ++ve;
    }
    std::string_view value = t.substr(vs, ve - vs);
    if (value.empty() || Masked(t, vs, ve)) continue;
    out.append(t.substr(copied, vs - copied));
    out += Mask(value, kind);
    copied = ve;
    e = ve > 0 ? ve - 1 : 0;
  }
  out.append(t.substr(copied));
  return out;
}

bool IsTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '~' || c == '+' ||
         c == '/' || c == '=' || c == '-';
}

// "Bearer abc" wherever it stands, and the user:password@ of a URL.
std::string RedactCredentials(std::string_view t) {
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i + 7 < t.size(); ++i) {
    bool bearer = (t[i] == 'B' || t[i] == 'b') && t.substr(i + 1, 6) == "earer ";
    if (!bearer || (i > 0 && std::isalnum(static_cast<unsigned char>(t[i - 1])))) continue;
    size_t vs = SkipSpaces(t, i + 7), ve = vs;
    while (ve < t.size() && IsTokenChar(t[ve])) ++ve;
    while (ve > vs && t[ve - 1] == '.') --ve;  // the end of a sentence
    if (ve == vs) continue;
    out.append(t.substr(copied, vs - copied));
    out += kMark;
    copied = ve;
    i = ve - 1;
  }
  out.append(t.substr(copied));
  std::string_view s = out;
  std::string result;
  copied = 0;
  for (size_t at = s.find("://"); at != std::string_view::npos; at = s.find("://", at + 3)) {
    size_t us = at + 3, ue = us;
    while (ue < s.size() && s[ue] != '@' && s[ue] != '/' && !EndsValue(s[ue])) ++ue;
    if (ue >= s.size() || s[ue] != '@' || ue == us) continue;
    result.append(s.substr(copied, us - copied));
    result += kMark;
    copied = ue;
  }
  result.append(s.substr(copied));
  return result;
}

struct RichTag {
  std::string_view open;  // matched as a prefix; an '=' at the end takes a short value up to '>'
  bool closing;
};
constexpr std::array<RichTag, 8> kTags = {{{"<color=", false},
                                           {"</color>", true},
                                           {"<size=", false},
                                           {"</size>", true},
                                           {"<b>", false},
                                           {"</b>", true},
                                           {"<i>", false},
                                           {"</i>", true}}};

// The length of the tag at t[i..], or 0.
size_t TagAt(std::string_view t, size_t i, bool& closing) {
  for (const auto& tag : kTags) {
    if (t.substr(i, tag.open.size()) != tag.open) continue;
    closing = tag.closing;
    if (tag.open.back() != '=') return tag.open.size();
    size_t e = i + tag.open.size();
    while (e < t.size() && e - i < 40 &&
           (std::isalnum(static_cast<unsigned char>(t[e])) || t[e] == '#' || t[e] == '"' || t[e] == '\'' ||
            t[e] == '.' || t[e] == '%'))
      ++e;
    if (e < t.size() && t[e] == '>' && e > i + tag.open.size()) return e + 1 - i;
  }
  return 0;
}
}  // namespace filter
}  // namespace

std::string LogFilter::StripRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    bool closing = false;
    size_t n = text[i] == '<' ? filter::TagAt(text, i, closing) : 0;
    if (n == 0) {
      out += text[i];
      continue;
    }
    // The SDK pads its tags with a space each side: "<color=#4FC3F7> text </color>".
    if (closing && !out.empty() && out.back() == ' ') out.pop_back();
    i += n - 1;
    if (!closing && i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}

std::string LogFilter::Redact(std::string_view text) {
  return filter::RedactCredentials(filter::RedactPairs(filter::RedactJson(text)));
}

std::string LogFilter::Clean(std::string_view text) { return Redact(StripRichText(text)); }

}  // namespace sw
