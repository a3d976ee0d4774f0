// Where the programs find their data files: --assets, then the build tree's marker, then the
// installed layout, each case laid out in a temp folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/AssetRoot.h"

namespace fs = std::filesystem;
using sw::AssetRoot;

namespace {
struct Tree {
  // The process id keeps test programs running side by side out of each other's folders. Within
  // one process the path is the same for every Tree, so only one may be alive at a time.
  fs::path root = fs::temp_directory_path() / ("sw-assetroot-" + std::to_string(::getpid()));
  Tree() {
    // A run that was killed may have left files under the same id, and a stale marker would change
    // the results.
    fs::remove_all(root);
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/shelfwise");
    fs::create_directories(root / "build/bin");
    fs::create_directories(root / "src/assets");
    fs::create_directories(root / "mine");
  }
  ~Tree() { fs::remove_all(root); }
  void Marker(const std::string& dir, const std::string& text) {
    // The folder must exist already, since a stream does not create it and would fail silently.
    // The temporary stream closes at the end of the statement, so the marker is complete before
    // anyone reads it.
    std::ofstream(root / dir / AssetRoot::kMarkerName) << text;
  }
};
}  // namespace

TEST(AssetRoot, ResolvesOverrideThenBuildTreeThenInstalledLayout) {
  Tree t;
  const fs::path r = t.root;
  // The newline at the end must not become part of the path.
  t.Marker("build/bin", (r / "src/assets").string() + "\n");
  // A stray file beside the program must not be taken for a marker; this folder has to resolve
  // through the installed layout.
  std::ofstream(r / "prefix/bin" / "unrelated") << "x";
  fs::create_directories(r / "relbuild/bin");
  // Counted from relbuild/bin, two steps up is the tree's root, so this names the same src/assets
  // as the absolute marker.
  t.Marker("relbuild/bin", "../../src/assets");
  fs::create_directories(r / "stale/bin");
  // "gone" is never created, so the marker can be read but leads nowhere. That must be an error
  // naming both paths.
  t.Marker("stale/bin", (r / "gone").string());
  fs::create_directories(r / "lonely/bin");
  fs::create_directories(r / "empty/bin");
  t.Marker("empty/bin", "\n");

  struct Case {
    const char* what;
    std::optional<fs::path> override;
    fs::path exeDir;
    fs::path root;                  // expected; empty: an error
    std::vector<std::string> says;  // fragments of the error
  } cases[] = {
      {"--assets wins over a marker", r / "mine", r / "build/bin", r / "mine", {}},
      {"--assets wins over the installed layout", r / "mine", r / "prefix/bin", r / "mine", {}},
      {"a missing --assets folder is an error, not a fallback",
       r / "nope",
       r / "build/bin",
       {},
       {(r / "nope").string(), "--assets"}},
      {"build tree: the marker's absolute path", std::nullopt, r / "build/bin", r / "src/assets", {}},
      {"build tree: a relative marker counts from the program",
       std::nullopt,
       r / "relbuild/bin",
       r / "src/assets",
       {}},
      {"a marker naming a missing folder says so",
       std::nullopt,
       r / "stale/bin",
       {},
       {(r / "stale/bin" / AssetRoot::kMarkerName).string(), (r / "gone").string()}},
      {"an empty marker is an error", std::nullopt, r / "empty/bin", {}, {"points at nothing"}},
      {"installed: <prefix>/bin finds <prefix>/share/shelfwise",
       std::nullopt,
       r / "prefix/bin",
       r / "prefix/share/shelfwise",
       {}},
      {"nothing found names every place looked at",
       std::nullopt,
       r / "lonely/bin",
       {},
       {(r / "lonely/bin" / AssetRoot::kMarkerName).string(), (r / "lonely/share/shelfwise").string(),
        "--assets DIR"}},
  };
  for (const auto& c : cases) {
    // The program's folder is passed in, so one test program can stand in for every layout.
    auto got = AssetRoot::Resolve(c.override, c.exeDir);
    if (c.root.empty()) {
      EXPECT_TRUE(got.root.empty()) << c.what << ": " << got.root;
      for (const auto& s : c.says)
        EXPECT_NE(got.error.find(s), std::string::npos) << c.what << ": " << got.error;
    } else {
      // The temp folder may itself be reached through a link, and the relative marker contains
      // "..", so the expected path is brought to the same resolved form before comparing.
      EXPECT_EQ(got.root, fs::weakly_canonical(c.root)) << c.what << ": " << got.error;
      EXPECT_TRUE(got.error.empty()) << c.what;
    }
  }
}

TEST(AssetRoot, TheTestProgramFindsTheAssetsThroughTheBuildMarkerAndHonoursAnOverride) {
  // The override is kept for the whole process, so it is dropped first to make the lookup go
  // through the build's own marker.
  AssetRoot::Reset();
  EXPECT_TRUE(fs::exists(AssetRoot::Path("strings/strings.json"))) << AssetRoot::Error();
  EXPECT_TRUE(fs::exists(AssetRoot::ExecutableDir() / AssetRoot::kMarkerName));
  Tree t;
  AssetRoot::SetOverride(t.root / "mine");
  // "mine" is an empty folder, so Path only joins the name to the root and does not check that the
  // file exists.
  EXPECT_EQ(AssetRoot::Path("scenes/gameplay.json"),
            fs::weakly_canonical(t.root / "mine") / "scenes/gameplay.json");
  AssetRoot::SetOverride(t.root / "missing");
  // A missing override folder gives an empty path; it does not fall back to the marker that worked
  // above.
  EXPECT_TRUE(AssetRoot::Path("scenes/gameplay.json").empty());
  EXPECT_NE(AssetRoot::Error().find("missing"), std::string::npos);
  // Without this, later tests in the same process would keep looking in a folder that is about to
  // be removed.
  AssetRoot::Reset();
  EXPECT_TRUE(fs::exists(AssetRoot::Path("strings/strings.json")));
}
