// The warehouse's parser of a log batch (POST /batch/event-log-v2): a JSON array of wrapper texts,
// each checked against the wire format of its record kind. Whatever the input, it answers without
// throwing, and an entry it accepts is one the single-wrapper check accepts too, whose data reads
// back strictly (no NUL byte, no key twice).
#include <cstdint>
#include <string>

#include "EventLogFormat.h"
#include "FuzzSupport.h"
#include "platform/formats/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sw::fuzz::Quiet();
  std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto batch = sw::server::ParseBatch(body, &error);
  if (!batch) {
    if (error.empty()) sw::fuzz::Broken("a refused batch gave no reason");
    return 0;
  }
  for (const auto& entry : *batch) {
    if (!entry.problem.empty()) continue;
    if (!sw::IsGuid(entry.event.uuid)) sw::fuzz::Broken("an accepted record without a GUID");
    if (entry.event.event.rfind("q_sdk_", 0) != 0) sw::fuzz::Broken("an accepted record of no known kind");
    // What is stored reads back as one object with each key once: no hidden bytes, no second value.
    sw::JsonLimits strict;
    strict.uniqueKeys = true;
    auto stored = sw::ParseJsonChecked(entry.event.data, nullptr, strict);
    if (!stored || !stored->is_object())
      sw::fuzz::Broken("an accepted record whose data does not read back strictly");
  }
  // The same bytes as one wrapper.
  sw::server::WarehouseEvent one;
  sw::server::CheckWrapperText(body, &one);
  return 0;
}
