// Fonts are found through fontconfig by family; a missing family says which and what to install.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Log.h"
#include "platform/Render.h"

namespace fs = std::filesystem;
using namespace sw;

namespace {
// Gives one test or case a folder of its own, named by process id so that parallel runs do not
// meet. The destructor also runs when an ASSERT leaves the test early.
struct FontFolders {
  fs::path dir = fs::temp_directory_path() / ("sw-fonts-" + std::to_string(::getpid()));
  FontFolders() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~FontFolders() {
    // An empty list ends the use of this folder before it is deleted, so later tests do not search
    // a path that is gone.
    Fonts::UseFontFolders({});
    fs::remove_all(dir);
  }
};
}  // namespace

// The language only matters for the CJK names here: "ru" leaves Noto Sans as it is, while CJK
// without a language falls back to the Japanese family. The weight is not part of the family, and
// a file path has none.
TEST(Fonts, NamesMapToFamiliesWithTheLanguagesGlyphForms) {
  struct Case {
    const char* name;
    const char* language;
    const char* family;
  } cases[] = {{"NotoSans-Regular", "", "Noto Sans"},
               {"NotoSans-Bold", "ru", "Noto Sans"},
               {"NotoSansCJK-Bold", "ja", "Noto Sans CJK JP"},
               {"NotoSansCJK-Regular", "ko", "Noto Sans CJK KR"},
               {"NotoSansCJK-Bold", "zh-Hans", "Noto Sans CJK SC"},
               {"NotoSansCJK-Bold", "zh-Hant", "Noto Sans CJK TC"},
               {"NotoSansCJK-Bold", "", "Noto Sans CJK JP"},
               {"NotoColorEmoji", "", "Noto Color Emoji"},
               {"/some/file.ttf", "", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(Fonts::FamilyOf(c.name, c.language), c.family) << c.name << " " << c.language;
}

TEST(Fonts, TheShippedFamiliesAreFoundOnThisMachineWithTheirFaces) {
  auto latin = Fonts::Find("NotoSans-Bold");
  ASSERT_TRUE(latin) << "fonts-noto-core is in scripts/setup.sh";
  EXPECT_TRUE(fs::exists(latin->path));
  auto ja = Fonts::Find("NotoSansCJK-Regular", "ja"), ko = Fonts::Find("NotoSansCJK-Regular", "ko");
  ASSERT_TRUE(ja && ko);
  EXPECT_EQ(ja->path, ko->path) << "one collection file";
  // The path alone does not tell the two fonts apart, so a caller has to open the file with the
  // index as well.
  EXPECT_NE(ja->index, ko->index) << "different faces of it";
  EXPECT_TRUE(Fonts::Find("NotoColorEmoji"));
}

TEST(Fonts, AMissingFamilyIsAnErrorNamingItAndItsPackage) {
  std::string error;
  EXPECT_FALSE(Fonts::FindFamily("Shelfwise No Such Family", false, &error));
  EXPECT_NE(error.find("'Shelfwise No Such Family'"), std::string::npos) << error;

  // Each folder holds one other font, which fontconfig would offer as the nearest match.
  auto latin = Fonts::Find("NotoSans-Regular"), emoji = Fonts::Find("NotoColorEmoji");
  // Both fonts are looked up before the loop narrows the search, because their paths are the link
  // targets below.
  ASSERT_TRUE(latin && emoji);
  struct Case {
    const char* name;
    std::string other;  // the only font present
    const char* family;
    const char* package;
  } cases[] = {{"NotoSans-Regular", emoji->path, "'Noto Sans'", "fonts-noto-core"},
               {"NotoSansCJK-Bold", latin->path, "'Noto Sans CJK JP'", "fonts-noto-cjk"},
               {"NotoColorEmoji", latin->path, "'Noto Color Emoji'", "fonts-noto-color-emoji"}};
  for (const auto& c : cases) {
    FontFolders folder;
    fs::create_symlink(c.other, folder.dir / fs::path(c.other).filename());
    Fonts::UseFontFolders({folder.dir.string()});
    // Made anew for each case, so the count of lines below is that of one family.
    LogCapture log;
    Debug::SetEcho(false);
    EXPECT_FALSE(Fonts::Find(c.name)) << "the nearest other font must not pass for " << c.family;
    // The second lookup fails as well but must stay silent; without that the log would hold two
    // lines.
    EXPECT_FALSE(Fonts::Find(c.name)) << c.name;
    Debug::SetEcho(true);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << "one error per family, not one per text";
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_NE(lines[0].text.find(c.family), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(c.package), std::string::npos) << lines[0].text;
  }
}

// The link's file name says nothing about the family, so finding it shows that the match comes
// from the font's own data. The path returned is the link in the given folder, not the file it
// points to.
TEST(Fonts, TheFileComesFromFontconfigWhereverTheFontLives) {
  auto system = Fonts::Find("NotoSans-Regular");
  ASSERT_TRUE(system);
  FontFolders mine;
  fs::create_symlink(system->path, mine.dir / "Renamed.ttf");
  Fonts::UseFontFolders({mine.dir.string()});
  auto found = Fonts::Find("NotoSans-Regular");
  ASSERT_TRUE(found);
  EXPECT_EQ(fs::path(found->path), mine.dir / "Renamed.ttf");
}
