/*
 * Checks how the data folder is chosen: from XDG_DATA_HOME, then from HOME, or from a --data
 * argument that overrides both. The test points both variables into a temporary folder, so that
 * the folder it makes lands there, and puts the old values back at the end. Reset follows the
 * change of variables, and comes again later so that the folder given by the argument does not
 * outlive the test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/DataFolder.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;

TEST(DataFolder, FollowsXdgThenHomeAndTheDataArgument) {
  sw::testing::TempDir dir;
  // Copied into strings, since a pointer from getenv may not survive the setenv calls below.
  std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  ::setenv("HOME", (dir / "home").c_str(), 1);
  DataFolder::Reset();
  EXPECT_EQ(DataFolder::Path(), dir / "xdg" / "shelfwise");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "xdg" / "shelfwise"));
  struct stat st {};
  ::stat((dir / "xdg" / "shelfwise").c_str(), &st);
  // The mask drops the file type bits; 0700 leaves the folder to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(DataFolder::DefaultPath(), dir / "home" / ".local" / "share" / "shelfwise");

  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> found;
  };
  std::vector<Case> cases = {
      {{"prog", "--data", "/tmp/a"}, "/tmp/a"},
      {{"prog", "--width", "3", "--data=/tmp/b"}, "/tmp/b"},
      {{"prog", "--data"}, std::nullopt},
      {{"prog", "--database", "x"}, std::nullopt},
      {{"prog"}, std::nullopt},
  };
  for (auto& c : cases) {
    std::vector<char*> argv;
    for (auto& a : c.args) argv.push_back(a.data());
    EXPECT_EQ(DataFolder::FindArgument(static_cast<int>(argv.size()), argv.data()), c.found) << c.args.back();
  }
  std::vector<std::string> args = {"prog", "--data", (dir / "given").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  EXPECT_TRUE(DataFolder::ApplyArguments(3, argv.data()));
  EXPECT_EQ(DataFolder::Path(), dir / "given");
  std::vector<std::string> bad = {"prog", "--data"};
  std::vector<char*> badv = {bad[0].data(), bad[1].data()};
  EXPECT_FALSE(DataFolder::ApplyArguments(2, badv.data()));

  // ApplyArguments has fixed the path to "given", inside a folder that goes away with dir.
  DataFolder::Reset();
  ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
  if (oldXdg.empty()) ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", oldHome.c_str(), 1);
}
