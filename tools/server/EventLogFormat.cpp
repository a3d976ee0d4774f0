#include "EventLogFormat.h"

#include <map>

#include "platform/formats/Random.h"

namespace sw::server {
namespace {

// Every text of the warehouse is read with unique keys: a record is checked here and read again by
// whoever queries the store, and a key given twice could be checked by one value and read as another.
JsonLimits Strict() {
  JsonLimits limits;
  limits.uniqueKeys = true;
  return limits;
}

enum class Kind { Text, TextOrNull, Int, IntOrNull, Number, NumberOrNull, Null };

// min and max are looked at only for Int and IntOrNull. A row such as {"status$", Kind::Int, 0, 4}
// takes 0 to 4; a row with a single number has only a lower bound. A "$" is part of the name and
// is compared like any other character.
struct Member {
  const char* name;
  Kind kind;
  int64_t min = INT64_MIN, max = INT64_MAX;
};

const std::vector<Member>& Common() {
  static const std::vector<Member> members = [] {
    std::vector<Member> m = {
        {"uuid", Kind::Text},
        {"appVersion$", Kind::Text},
        {"abTestingValue$", Kind::Text},
        {"abTestingVariable$", Kind::TextOrNull},
        {"accountId$$", Kind::Text},
        {"installVersion$", Kind::Text},
        {"installDay$", Kind::Text},
        {"retentionDay$", Kind::Int, 0},
        {"deviceId", Kind::Text},
        {"gameId", Kind::Text},
        {"gameName", Kind::Text},
        {"platform", Kind::Text},
        {"level", Kind::Int, 0},
        {"sdkVersion", Kind::Text},
        {"clientCreateDate", Kind::Int, 0},
        {"inAppCount", Kind::Int, 0},
        {"adCount", Kind::Int, 0},
        {"apiId", Kind::Int, 0},
        {"advertisingId", Kind::Text},
        {"idFv", Kind::Text},
        {"deviceOs", Kind::Text},
        {"deviceName", Kind::Text},
        {"deviceModel", Kind::Text},
        {"screenWidth", Kind::Int, 0},
        {"screenHeight", Kind::Int, 0},
        {"screenDpi", Kind::Number},
        {"deviceGpu", Kind::Text},
        {"deviceCpu", Kind::Text},
        {"language", Kind::Text},
    };
    return m;
  }();
  return members;
}

// The 25 reserved attribution members: present and null (nothing fills them).
bool IsReserved(const std::string& name) {
  // Takes the prefix, then one or two digits without a leading zero, from 1 to last.
  // "attributionA16" passes with v = 16; "attributionA17", "attributionA05" and the bare
  // "attributionA" do not. The length limit also keeps v from overflowing.
  auto number = [&](const char* prefix, int last) {
    size_t n = std::char_traits<char>::length(prefix);
    if (name.compare(0, n, prefix) != 0 || name.size() == n || name.size() > n + 2) return false;
    int v = 0;
    for (size_t i = n; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
      v = v * 10 + (name[i] - '0');
    }
    return v >= 1 && v <= last && name[n] != '0';
  };
  return number("attributionA", 16) || number("attributionB", 9);
}

// A map, so the kinds are in name order, which EventNames() passes on. A kind added here is
// accepted by CheckWrapper without further changes; its row leaves out the members that Common()
// already has.
const std::map<std::string, std::vector<Member>>& Kinds() {
  static const std::map<std::string, std::vector<Member>> kinds = {
      {"q_sdk_level_data",
       {{"currentLevel$", Kind::Int, 0},
        {"difficulty$", Kind::Text},
        {"status$", Kind::Int, 0, 4},
        {"duration", Kind::Int, 0},
        {"wave", Kind::IntOrNull},
        {"failCount", Kind::Int, 0},
        {"playCount", Kind::Int, 1}}},
      {"q_sdk_resource_data",
       {{"flowType$", Kind::Int, 0, 1},
        {"itemType$", Kind::Text},
        {"currency$", Kind::Text},
        {"itemId", Kind::Text},
        {"amount", Kind::Int},
        {"currentLevel", Kind::IntOrNull}}},
      {"q_sdk_session_data",
       {{"gameMode$", Kind::Text},
        {"sessionId", Kind::Int, 0},
        {"sessionTime", Kind::Int},
        {"currentLevel", Kind::Int},
        {"modeTotalTime", Kind::Int}}},
      {"q_sdk_property_data",
       {{"pName$", Kind::Text},
        {"pValue$", Kind::Text},
        {"priority", Kind::Int},
        {"currentLevel", Kind::Int}}},
      {"q_sdk_funnel_data",
       {{"funnelName$", Kind::Text},
        {"funnelDay$", Kind::Text},
        {"priority$", Kind::Int},
        {"action", Kind::Text},
        {"currentLevel", Kind::Int}}},
      {"q_sdk_ads_data",
       {{"type$", Kind::Int, 0, 3},
        {"adWhere$", Kind::Text},
        {"currentLevel", Kind::Int},
        {"adPrecision", Kind::Text},
        {"adCountry", Kind::Text},
        {"adNetwork", Kind::Text},
        {"adMediation", Kind::Text},
        {"adRev", Kind::Number},
        {"typeCount", Kind::Int, 1},
        {"adLtv", Kind::NumberOrNull}}},
      {"q_sdk_action_data",
       {{"aFrom$", Kind::Text},
        {"aTo$", Kind::Text},
        {"aTime", Kind::Int, 0},
        {"sessionId", Kind::Int, 0},
        {"sessionUid", Kind::Text}}},
      {"q_sdk_retention_data", {{"day", Kind::Int, 0}, {"localDate", Kind::Text}}},
  };
  return kinds;
}

// Returns an empty string when the member is there and fits. The "OrNull" cases let null through
// and fall into the plain case for other values; a missing member is a problem even for them.
std::string CheckMember(const Json& record, const Member& m) {
  auto it = record.find(m.name);
  std::string name = m.name;
  if (it == record.end()) return "the record has no member " + name;
  const Json& v = *it;
  switch (m.kind) {
    case Kind::TextOrNull:
      if (v.is_null()) return {};
      [[fallthrough]];
    case Kind::Text:
      return v.is_string() ? "" : "member " + name + " must be a string";
    case Kind::IntOrNull:
      if (v.is_null()) return {};
      [[fallthrough]];
    case Kind::Int: {
      // A value such as 3.0 is a floating number to the JSON library and is refused here, while
      // Number takes both sorts.
      if (!v.is_number_integer()) return "member " + name + " must be an integer";
      // Comes before get<int64_t>, which would wrap: 9223372036854775808 would turn into INT64_MIN
      // and pass for a member with no bounds.
      if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return "member " + name + " is out of range";
      int64_t n = v.get<int64_t>();
      if (n < m.min || n > m.max) return "member " + name + " is out of range";
      return {};
    }
    case Kind::NumberOrNull:
      if (v.is_null()) return {};
      [[fallthrough]];
    case Kind::Number:
      return v.is_number() ? "" : "member " + name + " must be a number";
    case Kind::Null:
      return v.is_null() ? "" : "member " + name + " must be null";
  }
  return {};
}

}  // namespace

const std::vector<std::string>& EventNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& [k, v] : Kinds()) n.push_back(k);
    return n;
  }();
  return names;
}

std::string CheckWrapper(const Json& w, WarehouseEvent* out) {
  if (!w.is_object()) return "the wrapper is not a JSON object";
  for (const char* name : {"data", "event", "packageName", "platform"})
    if (!w.contains(name) || !w[name].is_string()) return std::string("member ") + name + " must be a string";
  if (!w.contains("clientSendTime") || !w["clientSendTime"].is_number_integer())
    return "member clientSendTime must be an integer";
  if (w.size() != 5)
    return "the wrapper has members other than data, clientSendTime, event, packageName, platform";
  std::string reason;
  auto data = ParseJsonChecked(w["data"].get<std::string>(), &reason, Strict());
  if (!data || !data->is_object())
    return "member data must hold a JSON object" + (data ? std::string() : " (" + reason + ")");
  std::string event = w["event"].get<std::string>();
  auto kind = Kinds().find(event);
  if (kind == Kinds().end()) return "unknown event kind " + event.substr(0, 60);
  for (const auto& m : Common())
    if (auto p = CheckMember(*data, m); !p.empty()) return p;
  for (const auto& m : kind->second)
    if (auto p = CheckMember(*data, m); !p.empty()) return p;
  for (const auto& item : data->items()) {
    const std::string& name = item.key();
    const Json& value = item.value();
    bool known =
        std::any_of(Common().begin(), Common().end(), [&](const Member& m) { return name == m.name; }) ||
        std::any_of(kind->second.begin(), kind->second.end(),
                    [&](const Member& m) { return name == m.name; });
    if (known) continue;
    if (IsReserved(name)) {
      if (!value.is_null()) return "member " + name + " must be null";
      continue;
    }
    return "unknown member " + name.substr(0, 60) + " in " + event;
  }
  std::string uuid = (*data)["uuid"].get<std::string>();
  if (!IsGuid(uuid)) return "member uuid must be a GUID";
  if ((*data)["clientCreateDate"].get<int64_t>() != w["clientSendTime"].get<int64_t>())
    return "clientSendTime differs from the record's clientCreateDate";
  if ((*data)["platform"].get<std::string>() != w["platform"].get<std::string>())
    return "platform differs from the record's platform";
  if ((*data)["gameId"].get<std::string>() != w["packageName"].get<std::string>())
    return "packageName differs from the record's gameId";
  if (out) {
    out->event = event;
    out->packageName = w["packageName"].get<std::string>();
    out->platform = w["platform"].get<std::string>();
    out->data = w["data"].get<std::string>();
    out->uuid = uuid;
    out->clientSendTime = w["clientSendTime"].get<int64_t>();
  }
  return {};
}

std::string CheckWrapperText(std::string_view text, WarehouseEvent* out) {
  std::string reason;
  auto w = ParseJsonChecked(text, &reason, Strict());
  if (!w) return "the body is not JSON: " + reason;
  return CheckWrapper(*w, out);
}

std::optional<std::vector<BatchEntry>> ParseBatch(std::string_view body, std::string* error) {
  std::string reason;
  auto batch = ParseJsonChecked(body, &reason, Strict());
  if (!batch || !batch->is_array()) {
    if (error) *error = batch ? "the body is not a JSON array" : "the body is not a JSON array: " + reason;
    return std::nullopt;
  }
  if (batch->size() > 1000) {
    if (error) *error = "a batch holds at most 1000 wrappers";
    return std::nullopt;
  }
  std::vector<BatchEntry> entries;
  entries.reserve(batch->size());
  for (const auto& item : *batch) {
    BatchEntry e;
    if (!item.is_string()) {
      e.text = DumpJson(item).substr(0, 500);
      e.problem = "the batch element is not a string";
    } else {
      const std::string& text = item.get_ref<const std::string&>();
      e.text = text.substr(0, 500);
      std::string reason;
      auto w = ParseJsonChecked(text, &reason, Strict());
      e.problem = w ? CheckWrapper(*w, &e.event) : "the wrapper is not JSON: " + reason;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace sw::server
