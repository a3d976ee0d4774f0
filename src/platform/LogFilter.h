#pragma once
// What every log line goes through before it reaches stderr, the log file or a listener: rich-text
// tags taken out and secrets redacted, in this one place, so no caller has to remember to.
//
// Rich text: the SDK's logger wraps its lines in Unity-style tags ("<color=#4FC3F7> text </color>");
// <color=..>, <size=..>, <b>, <i> and their closing tags are removed, with the padding space beside
// them. A terminal gets no colours either: the same plain line goes everywhere.
//
// Redaction, by the name a value is given, in three shapes:
//   JSON members      "deviceId":"a4b0e650-..."  (also escaped, inside a JSON string: \"deviceId\":\"...\")
//   key=value, key:   deviceId=a4b0...&x=1, X-Auth-Token: abc
//   credentials       "Bearer abc" / "Basic abc" anywhere, user:password@ in a URL
// A name is compared in lower case with everything but letters and digits removed (accountId$$,
// device_id and Device-Id are all "deviceid"):
//   ids     deviceid advertisingid adid gaid idfa idfv accountid userid useruniqueid customeruserid
//           playerid installationid: the first 4 characters stay (enough to match a player's report,
//           too few to identify anyone): "a4b0…(redacted)"; of a shorter value or a number, none
//   secrets authorization cookie, and every name ending in token, password, passwd, secret, apikey,
//           privatekey or starting with encryptionkey: nothing stays, "(redacted)"
// A value cut off by the end of the line (a truncated answer) is redacted to the end.
#include <string>
#include <string_view>

namespace sw {

class LogFilter {
 public:
  static std::string StripRichText(std::string_view text);
  static std::string Redact(std::string_view text);
  // Both: the line as it is written anywhere.
  static std::string Clean(std::string_view text);
};

}  // namespace sw
