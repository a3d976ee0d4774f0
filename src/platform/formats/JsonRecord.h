#pragma once
// The game's JSON type and JSON records: plain structs whose members are written in declaration
// order and read member by member. Reading never fails as a whole: a missing member keeps its default,
// an unknown one is ignored, a member of the wrong type keeps its default and is reported.
//
//   struct LevelRequest {
//     int game_id = 0;
//     int level_no = 0;
//     SW_RECORD(LevelRequest, game_id, level_no)
//   };
//   std::string body = sw::ToJsonText(request);         // {"game_id":0,"level_no":0}
//   auto parsed = sw::ParseRecord<LevelRequest>(text);   // nullopt only when text is not a JSON object
//
// Members may be bool, integers, floats, std::string, enums, sw::Json, other records, and
// std::optional / std::vector / std::map<std::string, ...> of those. JSON null reads as "absent".
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/Log.h"
#include "platform/formats/JsonParse.h"

namespace sw {

using Json = nlohmann::ordered_json;

// One member of a record: its JSON name and where it lives.
template <class Owner, class Member>
struct RecordField {
  const char* name;
  Member Owner::*member;
};

// --- Declaring records ---------------------------------------------------------------------------
// Internal: one RecordField per member name.
#define SW_RECORD_FIELD(Type, m) \
  ::sw::RecordField<Type, decltype(Type::m)> { #m, &Type::m }

// Lists a record's members (up to 48) in the order they are written.
#define SW_RECORD(Type, ...)                                                    \
  static auto SwRecordFields() {                                                \
    return std::make_tuple(SW_PP_FOR_EACH(SW_RECORD_FIELD, Type, __VA_ARGS__)); \
  }                                                                             \
  static constexpr const char* SwRecordName() { return #Type; }

#define SW_PP_EXPAND(x) x
#define SW_PP_FE_1(F, T, x) F(T, x)
#define SW_PP_FE_2(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_1(F, T, __VA_ARGS__))
#define SW_PP_FE_3(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_2(F, T, __VA_ARGS__))
#define SW_PP_FE_4(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_3(F, T, __VA_ARGS__))
#define SW_PP_FE_5(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_4(F, T, __VA_ARGS__))
#define SW_PP_FE_6(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_5(F, T, __VA_ARGS__))
#define SW_PP_FE_7(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_6(F, T, __VA_ARGS__))
#define SW_PP_FE_8(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_7(F, T, __VA_ARGS__))
#define SW_PP_FE_9(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_8(F, T, __VA_ARGS__))
#define SW_PP_FE_10(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_9(F, T, __VA_ARGS__))
#define SW_PP_FE_11(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_10(F, T, __VA_ARGS__))
#define SW_PP_FE_12(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_11(F, T, __VA_ARGS__))
#define SW_PP_FE_13(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_12(F, T, __VA_ARGS__))
#define SW_PP_FE_14(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_13(F, T, __VA_ARGS__))
#define SW_PP_FE_15(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_14(F, T, __VA_ARGS__))
#define SW_PP_FE_16(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_15(F, T, __VA_ARGS__))
#define SW_PP_FE_17(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_16(F, T, __VA_ARGS__))
#define SW_PP_FE_18(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_17(F, T, __VA_ARGS__))
#define SW_PP_FE_19(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_18(F, T, __VA_ARGS__))
#define SW_PP_FE_20(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_19(F, T, __VA_ARGS__))
#define SW_PP_FE_21(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_20(F, T, __VA_ARGS__))
#define SW_PP_FE_22(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_21(F, T, __VA_ARGS__))
#define SW_PP_FE_23(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_22(F, T, __VA_ARGS__))
#define SW_PP_FE_24(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_23(F, T, __VA_ARGS__))
#define SW_PP_FE_25(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_24(F, T, __VA_ARGS__))
#define SW_PP_FE_26(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_25(F, T, __VA_ARGS__))
#define SW_PP_FE_27(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_26(F, T, __VA_ARGS__))
#define SW_PP_FE_28(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_27(F, T, __VA_ARGS__))
#define SW_PP_FE_29(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_28(F, T, __VA_ARGS__))
#define SW_PP_FE_30(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_29(F, T, __VA_ARGS__))
#define SW_PP_FE_31(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_30(F, T, __VA_ARGS__))
#define SW_PP_FE_32(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_31(F, T, __VA_ARGS__))
#define SW_PP_FE_33(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_32(F, T, __VA_ARGS__))
#define SW_PP_FE_34(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_33(F, T, __VA_ARGS__))
#define SW_PP_FE_35(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_34(F, T, __VA_ARGS__))
#define SW_PP_FE_36(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_35(F, T, __VA_ARGS__))
#define SW_PP_FE_37(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_36(F, T, __VA_ARGS__))
#define SW_PP_FE_38(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_37(F, T, __VA_ARGS__))
#define SW_PP_FE_39(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_38(F, T, __VA_ARGS__))
#define SW_PP_FE_40(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_39(F, T, __VA_ARGS__))
#define SW_PP_FE_41(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_40(F, T, __VA_ARGS__))
#define SW_PP_FE_42(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_41(F, T, __VA_ARGS__))
#define SW_PP_FE_43(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_42(F, T, __VA_ARGS__))
#define SW_PP_FE_44(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_43(F, T, __VA_ARGS__))
#define SW_PP_FE_45(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_44(F, T, __VA_ARGS__))
#define SW_PP_FE_46(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_45(F, T, __VA_ARGS__))
#define SW_PP_FE_47(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_46(F, T, __VA_ARGS__))
#define SW_PP_FE_48(F, T, x, ...) F(T, x), SW_PP_EXPAND(SW_PP_FE_47(F, T, __VA_ARGS__))
#define SW_PP_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19,     \
                   _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, \
                   _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, NAME, ...)                         \
  NAME
#define SW_PP_FOR_EACH(F, T, ...)                                                                          \
  SW_PP_EXPAND(SW_PP_PICK(                                                                                 \
      __VA_ARGS__, SW_PP_FE_48, SW_PP_FE_47, SW_PP_FE_46, SW_PP_FE_45, SW_PP_FE_44, SW_PP_FE_43,           \
      SW_PP_FE_42, SW_PP_FE_41, SW_PP_FE_40, SW_PP_FE_39, SW_PP_FE_38, SW_PP_FE_37, SW_PP_FE_36,           \
      SW_PP_FE_35, SW_PP_FE_34, SW_PP_FE_33, SW_PP_FE_32, SW_PP_FE_31, SW_PP_FE_30, SW_PP_FE_29,           \
      SW_PP_FE_28, SW_PP_FE_27, SW_PP_FE_26, SW_PP_FE_25, SW_PP_FE_24, SW_PP_FE_23, SW_PP_FE_22,           \
      SW_PP_FE_21, SW_PP_FE_20, SW_PP_FE_19, SW_PP_FE_18, SW_PP_FE_17, SW_PP_FE_16, SW_PP_FE_15,           \
      SW_PP_FE_14, SW_PP_FE_13, SW_PP_FE_12, SW_PP_FE_11, SW_PP_FE_10, SW_PP_FE_9, SW_PP_FE_8, SW_PP_FE_7, \
      SW_PP_FE_6, SW_PP_FE_5, SW_PP_FE_4, SW_PP_FE_3, SW_PP_FE_2, SW_PP_FE_1)(F, T, __VA_ARGS__))

namespace json_detail {

template <class T>
concept Record = requires {
  T::SwRecordFields();
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

inline const char* KindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "object";
    case Json::value_t::array:
      return "array";
    case Json::value_t::string:
      return "string";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    case Json::value_t::number_float:
      return "number";
    default:
      return "value";
  }
}

inline void Report(std::vector<std::string>& problems, const std::string& path, const char* expected,
                   const Json& got) {
  problems.push_back(path + ": expected " + expected + ", got " + KindOf(got));
}

template <class T>
bool ReadValue(const Json& j, T& out, const std::string& path, std::vector<std::string>& problems);

template <Record T>
void ReadFields(const Json& j, T& out, const std::string& path, std::vector<std::string>& problems) {
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              auto it = j.find(field.name);
              if (it == j.end() || it->is_null()) return;  // absent: keep the default
              ReadValue(*it, out.*(field.member), path.empty() ? field.name : path + "." + field.name,
                        problems);
            }(),
            ...);
      },
      T::SwRecordFields());
}

template <class T>
bool ReadInteger(const Json& j, T& out, const std::string& path, std::vector<std::string>& problems) {
  using Limits = std::numeric_limits<T>;
  if (j.is_number_unsigned()) {
    uint64_t v = j.get<uint64_t>();
    if (v <= static_cast<uint64_t>(Limits::max())) {
      out = static_cast<T>(v);
      return true;
    }
  } else if (j.is_number_integer()) {
    int64_t v = j.get<int64_t>();
    if ((!Limits::is_signed && v >= 0 && static_cast<uint64_t>(v) <= static_cast<uint64_t>(Limits::max())) ||
        (Limits::is_signed && v >= static_cast<int64_t>(Limits::min()) &&
         v <= static_cast<int64_t>(Limits::max()))) {
      out = static_cast<T>(v);
      return true;
    }
  } else if (j.is_number_float()) {
    // Some writers emit whole numbers as 3.0; accept them when they fit exactly.
    double v = j.get<double>();
    if (std::isfinite(v) && std::floor(v) == v && v >= static_cast<double>(Limits::min()) &&
        v <= static_cast<double>(Limits::max())) {
      out = static_cast<T>(v);
      return true;
    }
  } else {
    Report(problems, path, "integer", j);
    return false;
  }
  problems.push_back(path + ": integer out of range");
  return false;
}

template <class T>
bool ReadValue(const Json& j, T& out, const std::string& path, std::vector<std::string>& problems) {
  if constexpr (std::is_same_v<T, Json>) {
    out = j;
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return Report(problems, path, "boolean", j), false;
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    if (!ReadInteger(j, raw, path, problems)) return false;
    out = static_cast<T>(raw);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    return ReadInteger(j, out, path, problems);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return Report(problems, path, "number", j), false;
    out = j.get<T>();
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return Report(problems, path, "string", j), false;
    out = j.get<std::string>();
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    typename T::value_type v{};
    if (!ReadValue(j, v, path, problems)) return false;
    out = std::move(v);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) return Report(problems, path, "array", j), false;
    T items;
    items.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      typename T::value_type v{};
      // An element of the wrong type is reported and left out; the rest of the list is kept.
      if (ReadValue(j[i], v, path + "[" + std::to_string(i) + "]", problems)) items.push_back(std::move(v));
    }
    out = std::move(items);
    return true;
  } else if constexpr (IsStringMap<T>::value) {
    if (!j.is_object()) return Report(problems, path, "object", j), false;
    T items;
    for (auto it = j.begin(); it != j.end(); ++it) {
      typename T::mapped_type v{};
      if (ReadValue(it.value(), v, path + "." + it.key(), problems)) items.emplace(it.key(), std::move(v));
    }
    out = std::move(items);
    return true;
  } else if constexpr (Record<T>) {
    if (!j.is_object()) return Report(problems, path, "object", j), false;
    ReadFields(j, out, path, problems);
    return true;
  } else {
    static_assert(sizeof(T) == 0, "this member type cannot be read from JSON");
  }
}

template <class T>
Json WriteValue(const T& v) {
  if constexpr (std::is_same_v<T, Json>) {
    return v;
  } else if constexpr (std::is_enum_v<T>) {
    return Json(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return Json(v);
  } else if constexpr (IsOptional<T>::value) {
    return v ? WriteValue(*v) : Json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    Json a = Json::array();
    for (const auto& item : v) a.push_back(WriteValue(item));
    return a;
  } else if constexpr (IsStringMap<T>::value) {
    Json o = Json::object();
    for (const auto& [key, item] : v) o[key] = WriteValue(item);
    return o;
  } else if constexpr (Record<T>) {
    Json o = Json::object();
    std::apply([&](const auto&... field) { ((o[field.name] = WriteValue(v.*(field.member))), ...); },
               T::SwRecordFields());
    return o;
  } else {
    static_assert(sizeof(T) == 0, "this member type cannot be written as JSON");
  }
}

}  // namespace json_detail

// --- Using records -------------------------------------------------------------------------------

// The record as a JSON object, members in declaration order.
template <json_detail::Record T>
Json ToJson(const T& record) {
  return json_detail::WriteValue(record);
}

// The record as compact JSON text (invalid UTF-8 in texts is replaced, never thrown on).
template <json_detail::Record T>
std::string ToJsonText(const T& record, int indent = -1) {
  return ToJson(record).dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Reads `j` into `out` member by member; returns the problems found (empty when all was well).
template <json_detail::Record T>
std::vector<std::string> FromJson(const Json& j, T& out) {
  std::vector<std::string> problems;
  json_detail::ReadValue(j, out, "", problems);
  for (auto& p : problems)
    if (!p.empty() && p.front() == ':') p = "(record)" + p;
  return problems;
}

// Parses JSON text into a record. Nullopt (with an error log) when the text is not a JSON object;
// each member problem is logged as an error and the rest of the record is still read.
// The text is read within the JSON limits (JsonParse.h); a text over them is refused the same way.
template <json_detail::Record T>
std::optional<T> ParseRecord(std::string_view text, std::vector<std::string>* problemsOut = nullptr) {
  std::string reason;
  auto j = ParseJsonChecked(text, &reason);
  if (!j || !j->is_object()) {
    std::string problem = j ? "not a JSON object" : "not a JSON object (" + reason + ")";
    Debug::LogError(std::string("JSON record ") + T::SwRecordName() + ": the text is " + problem);
    if (problemsOut) problemsOut->push_back(problem);
    return std::nullopt;
  }
  T out{};
  auto problems = FromJson(*j, out);
  for (const auto& p : problems) Debug::LogError(std::string("JSON record ") + T::SwRecordName() + ": " + p);
  if (problemsOut) *problemsOut = std::move(problems);
  return out;
}

// Parses any JSON text without throwing, within the JSON limits; nullopt (the reason in *error) when it
// is not valid JSON or is over a limit.
inline std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr) {
  return ParseJsonChecked(text, error);
}

}  // namespace sw
