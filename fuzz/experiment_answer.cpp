// The SDK's parser of the experiment service's answer. Whatever the input it answers without
// throwing; an answer it accepts is written back and read again to the same values.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "sdk/QConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sw::fuzz::Quiet();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto answer = sw::ConfigResponse::Parse(text, &error);
  if (!answer) {
    if (error.empty()) sw::fuzz::Broken("a refused answer gave no reason");
    return 0;
  }
  auto again = sw::ConfigResponse::Parse(sw::DumpJson(answer->ToJson()));
  if (!again) sw::fuzz::Broken("a stored answer cannot be read back");
  if (again->ToJson() != answer->ToJson()) sw::fuzz::Broken("a stored answer reads back different");
  return 0;
}
