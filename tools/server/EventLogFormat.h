#pragma once
// The data warehouse's wire format, as the server checks it: a wrapper {data, clientSendTime, event,
// packageName, platform} whose data is the JSON text of one record of the named kind, with every
// member of the common block and of the kind, each of its JSON type, and nothing else. A batch is a
// JSON array of wrapper texts. Parsing never throws and keeps to the game's JSON limits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/formats/JsonParse.h"

namespace sw::server {

struct WarehouseEvent {
  std::string event, packageName, platform, data, uuid;
  int64_t clientSendTime = 0;
};

// Checks one wrapper; empty when it is valid (and *out filled), else why not.
std::string CheckWrapper(const Json& wrapper, WarehouseEvent* out = nullptr);
// The same for a wrapper's text.
std::string CheckWrapperText(std::string_view text, WarehouseEvent* out = nullptr);

struct BatchEntry {
  std::string text;     // the element as sent (cut to 500 bytes for answers)
  std::string problem;  // empty when valid
  WarehouseEvent event;
};

// The batch's entries; nullopt (why in *error) when the body is not a JSON array. At most 1,000
// entries: a longer batch is refused whole.
std::optional<std::vector<BatchEntry>> ParseBatch(std::string_view body, std::string* error = nullptr);

// The record kinds the warehouse takes ("q_sdk_level_data", ...).
const std::vector<std::string>& EventNames();

}  // namespace sw::server
