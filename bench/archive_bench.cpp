// Opening a 1 MB level archive: our decrypt + unzip, against its floor (the two PBKDF2 derivations
// every archive needs) and against the openssl and unzip command-line tools doing the equivalent work
// on the same zip (openssl's own salted format with PBKDF2-HMAC-SHA1, 10,000 iterations).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/Zip.h"

// The timed work starts from one shared fixture, built on the first F() call and so before any
// timed loop. Its temporary folder holds the zip, our archive, an openssl-encrypted copy and the
// password file. Both unpacking benchmarks read these inputs and write to subfolders of their own,
// while the key derivation benchmark needs only the password. The folder is removed when the
// static fixture is destroyed at exit.
extern "C" char** environ;

namespace {
namespace fs = std::filesystem;
using namespace sw;

const char* kPassword = "bench-password";

struct Fixture {
  fs::path dir, zip, archive, opensslFile, passwordFile;
  Fixture() {
    dir = fs::temp_directory_path() / ("shelfwise-archive-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    zip = dir / "Level 7.zip";
    // About 1 MB of zip: a level template (compressible text) and item pictures (incompressible).
    std::mt19937 rng(7);
    ZipWriter writer(zip);
    std::string level;
    while (level.size() < 300000)
      level += "{\"frame\":" + std::to_string(rng() % 40) + ",\"items\":[1,2,3]},";
    writer.AddText("Level 7/v1/Level 7.json", level);
    for (int i = 0; i < 6; ++i) {
      std::vector<uint8_t> picture(172000);
      // Six pictures of 172,000 random bytes make 1,032,000 bytes that compression cannot shrink,
      // so they alone bring the zip to about 1 MB.
      for (auto& b : picture) b = static_cast<uint8_t>(rng());
      writer.AddFile("Level 7/v1/item_" + std::to_string(i) + ".png", picture);
    }
    if (!writer.Close()) throw std::runtime_error("cannot write the bench zip");
    archive = dir / "a1b2c3_Level 7.zip";
    if (!ArchiveCrypto::EncryptFile(zip, archive, kPassword)) throw std::runtime_error("cannot encrypt");
    passwordFile = dir / "password";
    Files::WriteAtomic(passwordFile, std::string_view(kPassword));
    opensslFile = dir / "level7.openssl";
    Run({"openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-md", "sha1", "-iter", "10000", "-salt", "-pass",
         "file:" + passwordFile.string(), "-in", zip.string(), "-out", opensslFile.string()});
  }
  ~Fixture() {
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the program.
    fs::remove_all(dir, ec);
  }
  // Finds the program on PATH, waits for it to end and returns its exit code. A failed spawn or
  // death by a signal gives -1, so 0 means success.
  static int Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which outlive the spawn call; the array must end
    // in a null.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected, so a tool's error messages still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_DecryptAndUnzip(benchmark::State& state) {
  auto& f = F();
  auto out = f.dir / "ours";
  for (auto _ : state) {
    auto sealed = Files::ReadBytes(f.archive);
    auto plain = ArchiveCrypto::Decrypt(*sealed, kPassword);
    if (!plain.ok()) state.SkipWithError("decrypt failed");
    Files::WriteAtomic(out / "Level 7.zip", plain.plaintext);
    auto result = ExtractZip(out / "Level 7.zip", out);
    if (!result.ok) state.SkipWithError("extract failed");
  }
  state.counters["archive_bytes"] = static_cast<double>(fs::file_size(f.archive));
}
BENCHMARK(BM_DecryptAndUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoPbkdf2Derivations(benchmark::State& state) {
  uint8_t salt1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, salt2[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ArchiveCrypto::DeriveKey(kPassword, salt1));
    benchmark::DoNotOptimize(ArchiveCrypto::DeriveKey(kPassword, salt2));
  }
}
BENCHMARK(BM_TwoPbkdf2Derivations)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpensslAndUnzipTools(benchmark::State& state) {
  auto& f = F();
  auto out = f.dir / "tools";
  fs::create_directories(out);
  auto zip = (out / "Level 7.zip").string();
  for (auto _ : state) {
    // Cipher, digest and iteration count must match the fixture's encryption call, or a different
    // key results; the salt comes from the file's header.
    if (Fixture::Run({"openssl", "enc", "-d", "-aes-256-cbc", "-pbkdf2", "-md", "sha1", "-iter", "10000",
                      "-pass", "file:" + f.passwordFile.string(), "-in", f.opensslFile.string(), "-out",
                      zip}) != 0)
      state.SkipWithError("openssl failed");
    // With -o the files of the previous iteration are overwritten; without it unzip would stop to
    // ask.
    if (Fixture::Run({"unzip", "-oq", zip, "-d", out.string()}) != 0) state.SkipWithError("unzip failed");
  }
}
// The work runs in child processes, whose CPU time is not in the benchmark thread's own, hence
// wall time.
BENCHMARK(BM_OpensslAndUnzipTools)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
