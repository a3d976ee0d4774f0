/*
 * Writes zip archives with ZipWriter, reads them with ZipReader and unpacks them with ExtractZip,
 * mostly to show what extraction refuses. Most tests build an archive in a temporary folder, close
 * it, extract it and then compare a full listing of the target, so that leftover or misplaced
 * files show up. A refused archive must leave the target as it was, even when some of its entries
 * are fine. The size and ratio limits live in one shared object that a test may replace for a
 * while.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/Zip.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::TempDir;

namespace {
// Lists everything below root as sorted relative paths, with a slash after folders. A missing root
// gives an empty list, so callers can check for "nothing written" whether or not the folder was
// created.
std::vector<std::string> Tree(const std::filesystem::path& root) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    out.push_back(e.path().lexically_relative(root).generic_string() + (e.is_directory() ? "/" : ""));
  // Directory iteration has no fixed order, so the lists can be compared only once sorted.
  std::sort(out.begin(), out.end());
  return out;
}

// Makes repeatable bytes, so a second call yields the expected content for a comparison. The
// shifted term alters the pattern every 512 bytes: index 0 gives 0, while index 512 gives 3584 +
// 1, which is 1 in a byte.
std::vector<uint8_t> Binary(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  return v;
}
}  // namespace

TEST(Zip, WrittenEntriesReadBackAndFoldersZipUnderTheirName) {
  TempDir dir;
  auto zip = dir / "bundle.zip";
  ZipWriter writer(zip);
  ASSERT_TRUE(writer.AddDirectory("Level 3/v1/"));
  ASSERT_TRUE(writer.AddText("Level 3/v1/Level 3.json", "{\"version\":1}"));
  ASSERT_TRUE(writer.AddFile("Level 3/v1/items.bin", Binary(300000)));
  EXPECT_FALSE(std::filesystem::exists(zip));  // nothing until Close
  ASSERT_TRUE(writer.Close());
  auto reader = ZipReader::Open(zip);
  ASSERT_TRUE(reader);
  // The folder added on its own counts as an entry beside the two files.
  ASSERT_EQ(reader->Entries().size(), 3u);
  EXPECT_TRUE(reader->Entries()[0].isDirectory);
  EXPECT_EQ(reader->ReadText("Level 3/v1/Level 3.json"), std::optional<std::string>("{\"version\":1}"));
  EXPECT_EQ(reader->Read("Level 3/v1/items.bin"), std::optional(Binary(300000)));
  EXPECT_FALSE(reader->Read("absent"));

  auto memory = ZipReader::OpenMemory(*Files::ReadBytes(zip));
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->Entries().size(), 3u);

  auto out = dir / "out";
  ASSERT_TRUE(ExtractZip(zip, out).ok);
  auto zip2 = dir / "again.zip";
  // The folder's own name has to be part of the entry names. If only its contents were zipped, the
  // listing of out2 would begin with "v1/" and differ from that of out.
  ASSERT_TRUE(ZipWriter::ZipFolder(out / "Level 3", zip2));
  auto out2 = dir / "out2";
  ASSERT_TRUE(ExtractZip(zip2, out2).ok);
  EXPECT_EQ(Tree(out2), Tree(out));
  EXPECT_EQ(Tree(out), (std::vector<std::string>{"Level 3/", "Level 3/v1/", "Level 3/v1/Level 3.json",
                                                 "Level 3/v1/items.bin"}));
}

TEST(Zip, ExtractionReplacesTheTopFolderAndLeavesNoStaging) {
  TempDir dir;
  auto zip = dir / "a.zip";
  ZipWriter writer(zip);
  writer.AddText("pack_2/v1/new.txt", "new");
  ASSERT_TRUE(writer.Close());
  auto out = dir / "data";
  std::filesystem::create_directories(out / "pack_2" / "v1");
  { std::ofstream(out / "pack_2" / "v1" / "stale.txt") << "old"; }
  { std::ofstream(out / "unrelated.txt") << "kept"; }
  auto result = ExtractZip(zip, out);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.extracted, std::vector<std::string>{"pack_2/v1/new.txt"});
  // The complete listing proves three things at once: stale.txt is gone with the old pack_2, the
  // file beside that folder survived, and no working folder remains in the target.
  EXPECT_EQ(Tree(out),
            (std::vector<std::string>{"pack_2/", "pack_2/v1/", "pack_2/v1/new.txt", "unrelated.txt"}));
}

TEST(Zip, EntriesThatWouldLandOutsideAreRefusedAndNothingIsWritten) {
  struct Case {
    std::string name;
    bool isLink;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"../evil.txt", false, "\"..\" in path"},  {"Level 1/../../evil.txt", false, "\"..\" in path"},
      {"/tmp/evil.txt", false, "absolute path"}, {"..\\evil.txt", false, "backslash in path"},
      {"C:/evil.txt", false, "drive letter"},    {"Level 1/link", true, "symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto zip = dir / "bad.zip";
    ZipWriter writer(zip);
    // This entry is acceptable by itself. It must not appear on disk either, which shows that one
    // bad name stops the whole archive.
    writer.AddText("Level 1/v1/ok.txt", "fine");
    if (c.isLink)
      writer.AddSymlink(c.name, "/etc");
    else
      writer.AddText(c.name, "escaped");
    // The writer takes these names without complaint, so the refusal tested here is that of the
    // extraction.
    ASSERT_TRUE(writer.Close()) << writer.Error();
    // The target lies two levels down so that an escape stays visible inside the temporary folder:
    // "../evil.txt" would land in data, where the listing of data below would show it.
    auto out = dir / "data" / "inside";
    std::filesystem::create_directories(out);
    { std::ofstream(out / "before.txt") << "x"; }
    LogCapture log;
    auto result = ExtractZip(zip, out);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.rejected.size(), 1u);
    EXPECT_EQ(result.rejected[0], c.name + " (" + c.reason + ")");
    EXPECT_TRUE(log.ContainsError(c.name));
    EXPECT_EQ(Tree(out), std::vector<std::string>{"before.txt"});
    EXPECT_EQ(Tree(dir / "data"), (std::vector<std::string>{"inside/", "inside/before.txt"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "evil.txt"));
  }
}

TEST(Zip, DamagedArchivesFailWithoutLeavingPartialFiles) {
  TempDir dir;
  auto good = dir / "good.zip";
  {
    ZipWriter writer(good);
    writer.AddFile("Level 2/v1/a.bin", Binary(200000));
    writer.AddFile("Level 2/v1/b.bin", Binary(200000));
    ASSERT_TRUE(writer.Close());
  }
  auto bytes = *Files::ReadBytes(good);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  // A zip keeps its directory of entries at the end, so cutting the file in half removes it.
  auto truncated = bytes;
  truncated.resize(bytes.size() / 2);
  auto flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x5A;  // inside the second entry's compressed data
  std::vector<Case> cases = {
      {"truncated", truncated}, {"corrupted data", flipped}, {"not a zip", Binary(1000)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto zip = dir / "damaged.zip";
    ASSERT_TRUE(Files::WriteAtomic(zip, c.data));
    // Each case gets its own target, so files left by one can't be mistaken for those of another.
    auto out = dir / (std::string("out-") + c.name);
    auto result = ExtractZip(zip, out);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(Tree(out).empty()) << Tree(out).front();
  }
}

namespace {
// Sets the shared limits for one test and puts the defaults back after it.
struct ScopedZipLimits {
  // Member initialisers run before the constructor body, so this copy holds the limits as they
  // were before the body overwrites them.
  ZipLimits saved = ZipLimits::Content();
  explicit ScopedZipLimits(const ZipLimits& limits) { ZipLimits::Content() = limits; }
  ~ScopedZipLimits() { ZipLimits::Content() = saved; }
};

// Reads four bytes, lowest first; the caller must make sure that at + 3 is inside the vector. The
// top byte is widened to unsigned before the shift because a value of 0x80 or more would otherwise
// reach the sign bit of an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// The reverse of Le32: 1000 is 0x3E8 and is stored as E8 03 00 00.
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A zip whose entry `name` declares `declared` bytes in both its local and central headers while
// its data inflates to `data.size()`.
std::vector<uint8_t> LyingZip(const std::filesystem::path& work, const std::string& name,
                              const std::vector<uint8_t>& data, uint32_t declared) {
  auto path = work / "lying.zip";
  ZipWriter writer(path);
  writer.AddFile(name, data);
  EXPECT_TRUE(writer.Close());
  auto bytes = *Files::ReadBytes(path);
  int patched = 0;
  // A central header has 46 fixed bytes, so this bound keeps the signature and both size fields
  // within the buffer. An archive shorter than that skips the loop instead of reading past its
  // end.
  for (size_t i = 0; i + 46 < bytes.size(); ++i) {
    uint32_t sig = Le32(bytes, i);
    if (sig == 0x04034b50) {  // local header: uncompressed size at 22
      PutLe32(bytes, i + 22, declared);
      ++patched;
    } else if (sig == 0x02014b50) {  // central header: uncompressed size at 24
      PutLe32(bytes, i + 24, declared);
      ++patched;
    }
  }
  // The scan looks at raw bytes and doesn't parse the archive, so compressed data could happen to
  // contain a signature. Exactly two hits mean one local and one central header were patched.
  EXPECT_EQ(patched, 2);
  return bytes;
}
}  // namespace

TEST(Zip, OnlyTheNamedTopFolderMayBeWrittenAndDuplicatesAreRefused) {
  struct Case {
    std::vector<std::string> extra;  // besides pack_2/v1/ok.txt
    std::string rejected;
  };
  // The names with "//" and "/./" differ from the first entry as text but lead to the same file,
  // so a comparison of raw names would miss them.
  std::vector<Case> cases = {
      {{"secrets.json"}, "secrets.json (outside the folder pack_2)"},
      {{"prefs.db"}, "prefs.db (outside the folder pack_2)"},
      {{"Level 1/v1/Level 1.bundle"}, "Level 1/v1/Level 1.bundle (outside the folder pack_2)"},
      {{"pack_2/v1/ok.txt", "pack_2//v1/ok.txt"}, "pack_2//v1/ok.txt (duplicate name)"},
      {{"pack_2/./v1/ok.txt"}, "pack_2/./v1/ok.txt (duplicate name)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rejected);
    TempDir dir;
    auto zip = dir / "a.zip";
    ZipWriter writer(zip);
    writer.AddText("pack_2/v1/ok.txt", "new");
    for (const auto& e : c.extra) writer.AddText(e, "foreign");
    ASSERT_TRUE(writer.Close()) << writer.Error();
    auto data = dir / "data";
    std::filesystem::create_directories(data / "pack_2" / "v1");
    { std::ofstream(data / "pack_2" / "v1" / "old.txt") << "old"; }
    { std::ofstream(data / "secrets.json") << "token"; }
    auto before = Tree(data);
    ZipExtractOptions options;
    options.onlyTopFolder = "pack_2";
    auto result = ExtractZip(zip, data, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.rejected, std::vector<std::string>{c.rejected});
    // The listing compares names only, so the content of secrets.json is read separately to rule
    // out an overwrite.
    EXPECT_EQ(Tree(data), before);
    EXPECT_EQ(Files::ReadText(data / "secrets.json"), std::optional<std::string>("token"));
  }
}

TEST(Zip, EntryThatInflatesPastItsDeclaredSizeIsRefusedOnDiskAndInMemory) {
  TempDir dir;
  // The 4 MiB of zeros would break the ratio limit too. The error expected below shows that the
  // declared size of 1000 stops the entry first.
  auto bytes = LyingZip(dir.path(), "Level 1/v1/Level 1.bundle", std::vector<uint8_t>(4 << 20, 0), 1000);
  auto zip = dir / "Level 1.zip";
  ASSERT_TRUE(Files::WriteAtomic(zip, bytes));
  auto out = dir / "out";
  auto result = ExtractZip(zip, out);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("declared size of 1000"), std::string::npos) << result.error;
  EXPECT_TRUE(Tree(out).empty());

  auto reader = ZipReader::OpenMemory(bytes);
  // Opening succeeds because both headers agree with each other; the mismatch comes to light only
  // when the entry is inflated.
  ASSERT_TRUE(reader);
  std::string error;
  EXPECT_FALSE(reader->Read("Level 1/v1/Level 1.bundle", &error));
  EXPECT_NE(error.find("declared size"), std::string::npos) << error;
}

TEST(Zip, BombsStopAtTheRatioTheTotalOrTheEntryCount) {
  TempDir dir;
  struct Case {
    const char* name;
    ZipLimits limits;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    const char* error;
  };
  ZipLimits defaults;
  ZipLimits smallTotal;
  // Each entry of 200000 bytes fits under this by itself, but the two together make 400000, so the
  // limit has to be applied to the sum.
  smallTotal.maxTotalBytes = 300000;
  ZipLimits fewEntries;
  fewEntries.maxEntries = 3;
  std::vector<Case> cases = {
      // 16 MiB of zeros deflate to ~16 KB: far past 200:1 once the first MiB is out.
      {"ratio",
       defaults,
       {{"Level 1/v1/zeros.bin", std::vector<uint8_t>(16 << 20, 0)}},
       "compressed more than"},
      {"total",
       smallTotal,
       {{"Level 1/v1/a.bin", Binary(200000)}, {"Level 1/v1/b.bin", Binary(200000)}},
       "unpack to"},
      {"entries",
       fewEntries,
       {{"Level 1/1", {}}, {"Level 1/2", {}}, {"Level 1/3", {}}, {"Level 1/4", {}}},
       "too many entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays in force for both the extraction and the read from memory, and ends with each pass, so
    // the ordinary archive after the loop meets the defaults again.
    ScopedZipLimits scoped(c.limits);
    auto zip = dir / (std::string(c.name) + ".zip");
    ZipWriter writer(zip);
    for (const auto& [name, data] : c.entries) writer.AddFile(name, data);
    ASSERT_TRUE(writer.Close());
    auto out = dir / (std::string("out-") + c.name);
    auto result = ExtractZip(zip, out);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_TRUE(Tree(out).empty());
    // The same caps hold for a bundle read from memory.
    std::string error;
    auto reader = ZipReader::OpenMemory(*Files::ReadBytes(zip), &error);
    // From memory a limit may strike on opening or on a later read, and either counts. The &&
    // skips further reads after a failure, so error keeps the message of the first one.
    bool readAll = reader != nullptr;
    if (reader)
      for (const auto& [name, data] : c.entries) readAll = readAll && reader->Read(name, &error).has_value();
    EXPECT_FALSE(readAll);
    // The total limit is worded differently on the two paths. Comparing with a std::string
    // compares the characters, where two char pointers would compare addresses.
    EXPECT_NE(error.find(c.error == std::string("unpack to") ? "unpacks to" : c.error), std::string::npos)
        << error;
  }
  // Ordinary content passes the defaults: a 4 MiB picture-like entry and small text.
  auto zip = dir / "fine.zip";
  ZipWriter writer(zip);
  writer.AddFile("Level 1/v1/pictures.bin", Binary(4 << 20));
  writer.AddText("Level 1/v1/Level 1.json", std::string(5000, ' '));
  ASSERT_TRUE(writer.Close());
  EXPECT_TRUE(ExtractZip(zip, dir / "fine").ok);
}
