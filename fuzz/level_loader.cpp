// A level JSON document through the game's own loading path: parsed by the level loader and, when it
// loads, placed on the headless board and run for a few updates.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/DataFolder.h"
#include "platform/store/Prefs.h"
#include "support/BoardSession.h"

namespace {

sw::BoardSession& Session() {
  static sw::BoardSession* session = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto& dir = sw::fuzz::ScratchFolder("level");
    sw::DataFolder::Set(dir);
    sw::Prefs::Open(dir / "prefs.db");
    static sw::BoardSession s;
    s.Begin();
    // The seed levels (the shipped ones) are played once before the first input: what the engine loads once
    // and keeps for the whole run (font lookups, pools) is then loaded, and libFuzzer's per-input leak check
    // sees only what an input itself leaves behind.
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(SHELFWISE_FUZZ_SEEDS, ec))
      if (s.PlaceFile(file.path().string())) {
        s.Step(3);
        (void)s.State();
      }
    // The engine lets go of its objects and routines before the process ends (leak checks run then).
    std::atexit([] {
      s.End();
      sw::Prefs::Close();
    });
    return &s;
  }();
  return *session;
}

}  // namespace

// The session and its warm-up are made before libFuzzer runs any input (its leak check counts what
// an input allocates and does not free).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)Session();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto& session = Session();
  std::string error;
  if (session.PlaceText(text, "fuzz.json", &error)) {
    session.Step(3);
    (void)session.State();
    return 0;
  }
  // A refused level says which file and why.
  if (error.rfind("fuzz.json: ", 0) != 0) sw::fuzz::Broken("level error without the file name: " + error);
  return 0;
}
