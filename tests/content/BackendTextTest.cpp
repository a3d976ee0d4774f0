/*
 * Checks the small text rules behind backend reports, archive names and guest names, calling
 * static functions directly with no server, data folder or engine set up. Failure texts are
 * reduced to letters and cut to a fixed length. Archive names are taken from an address and later
 * lose their random prefix, which gives the content's own name. Guest names are random, so only
 * their shape is checked.
 */
#include <gtest/gtest.h>

#include "content/APIManager.h"
#include "content/FileManager.h"
#include "content/ProfileManager.h"

using namespace sw;

// Cleaning keeps the letters' case: "HTTP/1.1 404 Not Found" loses its digits, dots, slash and
// blanks and becomes HTTPNotFound. Inputs of 40 and 41 letters test both sides of the limit.
TEST(FailureReasonText, CleansBlanksDigitsAndSignsAndKeepsFortyCharacters) {
  struct Case {
    std::string error, reason;
  };
  std::vector<Case> cases = {
      {"Request Timeout", "RequestTimeout"},
      {"HTTP/1.1 404 Not Found", "HTTPNotFound"},
      {"Couldn't connect to server", "Couldntconnecttoserver"},
      {std::string(40, 'a'), std::string(40, 'a')},
      {std::string(41, 'b') + "!", std::string(40, 'b')},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(APIManager::CleanReason(c.error), c.reason) << c.error;
  EXPECT_EQ(APIManager::TruncateString("abc", 3), "abc");
  EXPECT_EQ(APIManager::TruncateString("abcd", 3), "abc");
}

// Only the first underscore counts, so x_y_z keeps y_z, and a name without one is returned whole.
TEST(ArchiveNames, RandomPrefixEndsAtTheFirstUnderscore) {
  EXPECT_EQ(FileManager::RemoveRandomText("ab12_pack_3"), "pack_3");
  EXPECT_EQ(FileManager::RemoveRandomText("Level 4"), "Level 4");
  EXPECT_EQ(FileManager::RemoveRandomText("x_y_z"), "y_z");
}

// The name is judged after percent-decoding, so %2F counts as a slash and %5C as a backslash. The
// query is dropped first. Reserved names do not block longer ones: prefs.db is refused,
// prefs.db.archive is accepted.
TEST(ArchiveNames, ServerAddressNamesOnlyAPlainFile) {
  struct Case {
    std::string url;
    std::optional<std::string> name;
  };
  std::vector<Case> cases = {
      {"http://h/files/ab12_Level%201.archive", "ab12_Level 1.archive"},
      {"http://h/files/x_pack_2.archive?v=3", "x_pack_2.archive"},
      {"http://h/files/..%2F..%2Fprefs.db", std::nullopt},
      {"http://h/files/%2e%2e", std::nullopt},
      {"http://h/files/", std::nullopt},
      {"http://h/a%5Cb", std::nullopt},
      // The game's own files in the data folder are never download targets.
      {"http://h/files/prefs.db", std::nullopt},
      {"http://h/files/prefs.db-wal", std::nullopt},
      {"http://h/files/secrets.json", std::nullopt},
      {"http://h/files/content.json", std::nullopt},
      {"http://h/files/.extract-1", std::nullopt},
      {"http://h/files/prefs.db.archive", "prefs.db.archive"},
  };
  for (const auto& c : cases) EXPECT_EQ(APIManager::ArchiveNameOf(c.url), c.name) << c.url;
}

TEST(GuestNames, HaveTheAskedLengthAndOneCapital) {
  for (int length : {4, 5, 7}) {
    std::string name = ProfileManager::GenerateRandomName(length);
    ASSERT_EQ(name.size(), static_cast<size_t>(length));
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0])));
    for (size_t i = 1; i < name.size(); ++i) EXPECT_TRUE(std::islower(static_cast<unsigned char>(name[i])));
  }
}
