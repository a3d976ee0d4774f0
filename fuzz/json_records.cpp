// The backend's answers as the game reads them: the text parsed as every JSON record the client
// exchanges with the studio API. A record that was read must write out and read back to the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "content/ApiRecords.h"

namespace {

template <class T>
void RoundTrip(std::string_view text) {
  auto first = sw::ParseRecord<T>(text);
  if (!first) return;
  std::string written = sw::ToJsonText(*first);
  std::vector<std::string> problems;
  auto second = sw::ParseRecord<T>(written, &problems);
  if (!second) sw::fuzz::Broken(std::string(T::SwRecordName()) + " wrote text it cannot read: " + written);
  if (!problems.empty())
    sw::fuzz::Broken(std::string(T::SwRecordName()) + " wrote text with problems: " + problems.front());
  std::string again = sw::ToJsonText(*second);
  if (again != written)
    sw::fuzz::Broken(std::string(T::SwRecordName()) + " changed on a round trip: " + written + " -> " +
                     again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sw::fuzz::Quiet();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  RoundTrip<sw::UserInfo>(text);
  RoundTrip<sw::RegisteredUserInfo>(text);
  RoundTrip<sw::UserRegisterResponse>(text);
  RoundTrip<sw::UpdateUser>(text);
  RoundTrip<sw::LevelRequest>(text);
  RoundTrip<sw::LevelResponseData>(text);
  RoundTrip<sw::GameResourceData>(text);
  RoundTrip<sw::VersionData>(text);
  RoundTrip<sw::IpApiData>(text);
  return 0;
}
