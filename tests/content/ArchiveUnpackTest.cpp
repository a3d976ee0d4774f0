// Archive unpacking and downloading against hostile input: archives that reach outside their own
// folder or inflate without bound, and file hosts that trickle, oversend or lie about sizes.
#include <gtest/gtest.h>

#include <fstream>

#include "content/APIManager.h"
#include "content/ContentTestSupport.h"
#include "content/FileManager.h"
#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/Zip.h"

using namespace sw;
namespace fs = std::filesystem;

namespace {

// PutArchive encrypts with this and Manager hands it out for decryption, so the two must agree or
// the tests would fail before reaching the archive's contents.
constexpr const char* kPassword = "unpack-test-password";

// For a link, data holds the text of the link's target instead of file contents.
struct Entry {
  std::string name;
  std::vector<uint8_t> data;
  bool isLink = false;
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The listing of a folder, for before/after comparisons; `skip` names are left out.
std::vector<std::string> Tree(const fs::path& root, const std::string& skip = "") {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().lexically_relative(root).generic_string();
    // Folders get a trailing slash, so a file replaced by a folder of the same name shows up as a
    // difference. The listing holds paths only; changed contents have to be checked separately.
    if (rel != skip) out.push_back(rel + (e.is_directory() ? "/" : ""));
  }
  // Directory iteration has no guaranteed order, so listings are sorted before they are compared.
  std::sort(out.begin(), out.end());
  return out;
}

class ArchiveUnpack : public sw::testing::ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    // The base set-up has to come first, because it points DataFolder into the temporary folder;
    // tests then write into the data folder directly.
    fs::create_directories(DataFolder::Path());
  }

  // Zips and encrypts `entries` as data folder / name, as if downloaded earlier.
  fs::path PutArchive(const std::string& name, const std::vector<Entry>& entries) {
    // The plain zip lies beside the data folder, not in it, so it does not appear in listings of
    // the data folder.
    auto zip = dir.path() / "plain.zip";
    ZipWriter writer(zip);
    for (const auto& e : entries) {
      if (e.isLink)
        writer.AddSymlink(e.name, std::string(e.data.begin(), e.data.end()));
      else
        writer.AddFile(e.name, e.data);
    }
    // Closing finishes the zip, so it must happen before the bytes are read back for encryption.
    EXPECT_TRUE(writer.Close()) << writer.Error();
    auto sealed = ArchiveCrypto::Encrypt(*Files::ReadBytes(zip), kPassword);
    auto path = DataFolder::Path() / name;
    EXPECT_TRUE(sealed && Files::WriteAtomic(path, *sealed));
    return path;
  }

  FileManager Manager() {
    FileManager files;
    files.passwordSource = [] { return std::string(kPassword); };
    return files;
  }

  // Successes and failures are both kept as lists, so a caller that is answered twice, or once
  // each way, is noticed.
  struct Answers {
    std::vector<std::string> folders;
    std::vector<std::string> failures;
    int count() const { return static_cast<int>(folders.size() + failures.size()); }
  };
  // CheckFilePath with answers recorded; the folder is released at once.
  void Check(const std::string& url, Answers& answers) {
    Manager().CheckFilePath(
        url, "packs", 1,
        [&answers](const std::string& folder, FileManager::ReleaseFn release) {
          answers.folders.push_back(folder);
          release();
        },
        [&answers](const std::string& reason) { answers.failures.push_back(reason); });
  }
};

// Each archive pairs a good bundle with one bad entry. The good entry must not be written either:
// one bad entry refuses the whole archive, even if it comes last.
TEST_F(ArchiveUnpack, ArchiveWritesOnlyItsOwnFolderOrNothing) {
  struct Case {
    const char* what;
    Entry extra;
  };
  std::vector<Case> cases = {
      {"the secret store", {"secrets.json", Bytes(R"({"token":"stolen"})")}},
      {"the settings", {"prefs.db", Bytes("replaced")}},
      {"another level", {"Level 1/v1/Level 1.bundle", Bytes("foreign")}},
      {"a parent folder", {"pack_2/../../outside.txt", Bytes("escaped")}},
      {"an absolute path", {"/tmp/shelfwise-absolute.txt", Bytes("escaped")}},
      {"a link", {"pack_2/v1/link", Bytes("/etc"), true}},
  };
  auto data = DataFolder::Path();
  { std::ofstream(data / "secrets.json") << R"({"token":"mine"})"; }
  { std::ofstream(data / "prefs.db") << "settings"; }
  // An earlier unpacking is in place, so a refused archive must also leave the old folder as it
  // was.
  fs::create_directories(data / "pack_2" / "v1");
  { std::ofstream(data / "pack_2" / "v1" / "old.txt") << "earlier unpacking"; }
  auto before = Tree(data);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without its random prefix the name gives pack_2, the one top folder this archive may fill.
    auto archive = PutArchive("ab12_pack_2.archive", {{"pack_2/v1/pack_2.bundle", Bytes("bundle")}, c.extra});
    Answers answers;
    // The archive already lies in the data folder under the address's last part, so the address
    // serves for its name and no host has to answer. The results are checked straight after the
    // call, without engine steps.
    Check("http://127.0.0.1:1/files/ab12_pack_2.archive", answers);
    EXPECT_TRUE(answers.folders.empty());
    ASSERT_EQ(answers.failures.size(), 1u);
    // rfind with position 0 matches only at the start of the text, so this is a prefix test.
    EXPECT_EQ(answers.failures[0].rfind("IOException: ", 0), 0u) << answers.failures[0];
    // Nothing written, nothing replaced: only the kept archive and its decrypted zip are new.
    auto after = Tree(data, "ab12_pack_2.zip");
    // Tree leaves out a single name, so the second new file is removed here.
    after.erase(std::remove(after.begin(), after.end(), "ab12_pack_2.archive"), after.end());
    EXPECT_EQ(after, before);
    // The listing would not show an overwritten file, so the contents of both stores are read as
    // well.
    EXPECT_EQ(Files::ReadText(data / "secrets.json"), std::optional<std::string>(R"({"token":"mine"})"));
    EXPECT_EQ(Files::ReadText(data / "prefs.db"), std::optional<std::string>("settings"));
    // From the data folder, pack_2/../../outside.txt climbs out to the temporary folder, so that
    // is where an escaped file would land.
    EXPECT_FALSE(fs::exists(dir.path() / "outside.txt"));
    EXPECT_FALSE(fs::exists("/tmp/shelfwise-absolute.txt"));
  }
  // A clean archive replaces the earlier unpacking.
  PutArchive("ab12_pack_2.archive", {{"pack_2/v1/pack_2.bundle", Bytes("bundle")}});
  // An optional tells a callback that did not run from one that was given an empty folder.
  std::optional<std::vector<std::string>> unpacked;
  Manager().CheckFilePath(
      "http://127.0.0.1:1/files/ab12_pack_2.archive", "packs", 1,
      [&](const std::string& folder, FileManager::ReleaseFn release) {
        // The folder is listed before release(), while the caller still holds it.
        unpacked = Tree(folder);
        release();
      },
      [](const std::string& reason) { ADD_FAILURE() << reason; });
  // old.txt is gone, so the new unpacking replaces the folder and is not merged into it. The name
  // has no pack_2/v1 in front, so the caller is handed the version folder itself.
  EXPECT_EQ(unpacked, std::vector<std::string>{"pack_2.bundle"});
}

TEST_F(ArchiveUnpack, ContentFolderNeverTakesThePlaceOfAGameFile) {
  auto data = DataFolder::Path();
  { std::ofstream(data / "secrets.json") << R"({"token":"mine"})"; }
  { std::ofstream(data / "notes") << "a file"; }
  // secrets.json is one of the game's own names and notes is not, so a list of reserved names
  // alone would not pass both rounds.
  for (const char* name : {"ab12_secrets.json.zip", "ab12_notes.zip"}) {
    SCOPED_TRACE(name);
    // stem() drops only the last extension: ab12_secrets.json.zip becomes ab12_secrets.json, and
    // then secrets.json without the prefix. The zip's top folder thus has exactly the name of the
    // existing file.
    std::string top = FileManager::RemoveRandomText(fs::path(name).stem().string());
    ZipWriter writer(data / name);
    writer.AddText(top + "/v1/x.bundle", "bundle");
    ASSERT_TRUE(writer.Close());
    std::vector<std::string> failures;
    // ExtractZip is called directly on a plain zip, so no password or decryption is involved.
    Manager().ExtractZip((data / name).string(), 1,
                         [](const std::string&, FileManager::ReleaseFn) { ADD_FAILURE(); },
                         [&](const std::string& r) { failures.push_back(r); });
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(data / top));
  }
  EXPECT_EQ(Files::ReadText(data / "secrets.json"), std::optional<std::string>(R"({"token":"mine"})"));
  EXPECT_EQ(Files::ReadText(data / "notes"), std::optional<std::string>("a file"));
}

TEST_F(ArchiveUnpack, BundleReadInMemoryHasTheSameCaps) {
  // 16 MiB of zeros deflate to a few KB.
  PutArchive("cd34_pack_3.archive", {{"pack_3/v1/pack_3.bundle", std::vector<uint8_t>(16 << 20, 0)}});
  int successes = 0;
  std::vector<std::string> failures;
  Manager().CheckBundle(
      "http://127.0.0.1:1/files/cd34_pack_3.archive", "LEVEL", 1, "pack_3.bundle",
      [&](std::vector<uint8_t>) { ++successes; }, [&](const std::string& r) { failures.push_back(r); });
  EXPECT_EQ(successes, 0);
  ASSERT_EQ(failures.size(), 1u);
  // Checking the message shows that the compression limit refused the bundle, not a wrong password
  // or a missing entry.
  EXPECT_NE(failures[0].find("compressed more than"), std::string::npos) << failures[0];
}

// A file host with the misbehaviours the download has to survive.
class HostileHost : public sw::testing::TestServer {
 public:
  HostileHost() {
    // One byte every 50 ms: far below any useful speed, and never finished.
    server.Get("/files/trickle_pack_1.archive", [this](const httplib::Request&, httplib::Response& res) {
      // The announced 100000 bytes would take about 5000 seconds at 20 bytes per second, so only
      // the low-speed limit can end this within the test's wait.
      res.set_content_provider(100000, "application/octet-stream",
                               [this](size_t, size_t, httplib::DataSink& sink) {
                                 // Returning false ends the response, so a handler does not keep
                                 // running once the host is being destroyed.
                                 if (stopping_) return false;
                                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                 return sink.write("x", 1);
                               });
    });
    // 2 MiB announced in the Content-Length.
    server.Get("/files/big_pack_1.archive", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(2 << 20, 'b'), "application/octet-stream");
    });
    // 2 MiB without a length: only counting catches it.
    server.Get("/files/chunked_pack_1.archive", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](size_t offset, httplib::DataSink& sink) {
                                         if (stopping_) return false;
                                         // offset counts the bytes sent so far. Pieces of 64 KiB
                                         // reach 2 MiB after 32 calls, while a limit of 1 MiB is
                                         // already passed by the 17th.
                                         if (offset >= (2u << 20)) {
                                           sink.done();
                                           return true;
                                         }
                                         std::string piece(64 * 1024, 'c');
                                         return sink.write(piece.data(), piece.size());
                                       });
    });
    // The HEAD announces 1000 bytes, the GET sends 5000.
    server.Get("/files/liar_pack_1.archive", [](const httplib::Request& req, httplib::Response& res) {
      // The library routes HEAD requests to the GET handler, so this one handler can give the two
      // methods different sizes.
      res.set_content(std::string(req.method == "HEAD" ? 1000 : 5000, 'l'), "application/octet-stream");
    });
    Start();
  }
  // This body runs before the base class is destroyed, so the streaming handlers see the flag
  // while the server is shut down.
  ~HostileHost() { stopping_ = true; }

 private:
  // Atomic because the test thread sets it while server threads read it.
  std::atomic<bool> stopping_{false};
};

class ArchiveDownload : public ArchiveUnpack {
 protected:
  APIManager* api = nullptr;
  void SetUp() override {
    ArchiveUnpack::SetUp();
    api = GameObject::Create("API")->AddComponent<APIManager>();
    // Short windows so a test takes about a second; the defaults are in APIManager::DownloadLimits.
    api->downloadLimits.lowSpeedBytesPerSecond = 1000;
    api->downloadLimits.lowSpeedSeconds = 1;
    // 1 MiB is half of what the two oversize answers send, but far above the 5000 bytes of the
    // lying one, which therefore has to be caught by its announced size.
    api->downloadLimits.maxArchiveBytes = 1 << 20;
  }
};

TEST_F(ArchiveDownload, StalledOrOversizeDownloadFailsAndTheCallerHearsItOnce) {
  HostileHost host;
  for (const char* name : {"trickle_pack_1.archive", "big_pack_1.archive", "chunked_pack_1.archive"}) {
    SCOPED_TRACE(name);
    // Events from the previous round are cleared, so the failure event found below belongs to this
    // download.
    ContentAnalytics::Reset();
    Answers answers;
    auto start = std::chrono::steady_clock::now();
    Check(host.Url(std::string("/files/") + name), answers);
    ASSERT_TRUE(StepUntil([&] { return answers.count() > 0; }, 15000)) << "the caller must hear back";
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s failed after %.2f s\n", name, seconds);
    // A few more engine steps give a second, unwanted answer time to arrive before the list is
    // compared with exactly one failure.
    Steps(10);
    EXPECT_TRUE(answers.folders.empty());
    EXPECT_EQ(answers.failures, std::vector<std::string>{FileManager::kDownloadFailed});
    EXPECT_NE(Find("API_SR_FileDownload_Failed"), nullptr);
    EXPECT_FALSE(fs::exists(DataFolder::Path() / name)) << "a failed download leaves no archive";
  }
}

TEST_F(ArchiveDownload, DownloadMayNotOutgrowTheSizeItsHeadAnnounced) {
  HostileHost host;
  auto target = DataFolder::Path() / "liar_pack_1.archive";
  // The old file has its own length and contents, so a replaced, shortened or deleted target would
  // show in the last check.
  ASSERT_TRUE(Files::WriteAtomic(target, std::vector<uint8_t>(10, 'x')));
  int successes = 0, failures = 0;
  // The download is requested from the API directly, because CheckFilePath would use the archive
  // already in the data folder.
  api->RequestFileDownload(
      host.Url("/files/liar_pack_1.archive"), "packs", [&](const std::string&) { ++successes; },
      [&] { ++failures; });
  ASSERT_TRUE(StepUntil([&] { return successes + failures > 0; }));
  Steps(5);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(Files::ReadBytes(target), std::optional(std::vector<uint8_t>(10, 'x'))) << "the old file stays";
}

}  // namespace
