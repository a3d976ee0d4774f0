/*
 * Turns level documents compiled into the program into level templates. The onboarding set is
 * parsed on first use; the default sequence is made by one shared job, started early on a worker
 * thread or run by the first caller that needs the list. Both lists are built once and handed out
 * by reference. TextsFile goes the other way and writes documents as source text for the default
 * sequence.
 */
#include "content/levels/BuiltInLevels.h"

#include <functional>
#include <future>
#include <mutex>
#include <string>

#include "platform/Log.h"

namespace sw {

// Each kind of good appears exactly three times in its level. In the first, moving the apple from
// Frame1 into the gap of Frame2 makes three apples, and the banana of Frame3 then fits the gap
// left in Frame1.
const std::vector<std::string>& BuiltInLevels::OnBordingLevelTexts() {
  // Items start locked in onboarding; the tutorial frees the guided one and, after the first match,
  // all of them. The hand's move completes a match at once.
  static const std::vector<std::string> texts = {
      R"({"format": "shelfwise-level", "version": 1, "name": "Onboarding 1",
  "LevelData": {"Level_Complete_Time_Second": 120, "Level_Type": 0},
  "drag": {"DropRadius": 0.42, "speed": 0.3, "whatOnRelease": "BackToPosition"},
  "frames": [
    {"name": "Frame1", "position": [-1.6, 1.6], "layers": [["banana", "apple", "banana"]]},
    {"name": "Frame2", "position": [1.6, 1.6], "layers": [["apple", null, "apple"]]},
    {"name": "Frame3", "position": [0, -0.4], "layers": [[null, "banana", null]]}
  ]})",
      R"({"format": "shelfwise-level", "version": 1, "name": "Onboarding 2",
  "LevelData": {"Level_Complete_Time_Second": 120, "Level_Type": 0},
  "drag": {"DropRadius": 0.42, "speed": 0.3, "whatOnRelease": "BackToPosition"},
  "frames": [
    {"name": "Frame1", "position": [-1.6, 1.6],
     "layers": [["cherries", "strawberry", "cherries"], ["grapes", "grapes", null]]},
    {"name": "Frame2", "position": [1.6, 1.6],
     "layers": [["strawberry", null, "strawberry"], ["cherries", "grapes", null]]}
  ]})",
      R"({"format": "shelfwise-level", "version": 1, "name": "Onboarding 3",
  "LevelData": {"Level_Complete_Time_Second": 120, "Level_Type": 0},
  "drag": {"DropRadius": 0.42, "speed": 0.3, "whatOnRelease": "BackToPosition"},
  "frames": [
    {"name": "Frame1", "position": [-1.6, 2.2], "layers": [["lemon", "peach", "pear"], ["lemon", "peach", null]]},
    {"name": "Frame2", "position": [1.6, 2.2], "layers": [["pear", null, "pear"]]},
    {"name": "Frame3", "position": [-1.6, 0.4], "layers": [["lemon", "peach", null]]},
    {"name": "Frame4", "position": [1.6, 0.4], "layers": [[null, null, null]]}
  ]})",
  };
  return texts;
}

const std::vector<LevelTemplate>& BuiltInLevels::OnBordingLevel() {
  static const std::vector<LevelTemplate> levels = [] {
    std::vector<LevelTemplate> out;
    const auto& texts = OnBordingLevelTexts();
    for (size_t i = 0; i < texts.size(); ++i) {
      auto r = LevelLoader::ParseText(texts[i], "onboarding_" + std::to_string(i + 1) + ".json");
      if (r.level) out.push_back(std::move(*r.level));
    }
    return out;
  }();
  return levels;
}

const std::vector<std::string>& BuiltInLevels::DefaultLevelTexts() {
  static const std::vector<std::string> texts = {
#include "content/levels/BuiltInLevelTexts.inc"
  };
  return texts;
}

namespace {
struct Made {
  std::vector<LevelTemplate> levels;
  std::string error;  // logged by the thread that first takes the list
};

Made MakeDefaultLevels() {
  Made out;
  const auto& texts = BuiltInLevels::DefaultLevelTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    auto r = LevelLoader::ParseText(texts[i], "level_" + std::to_string(i + 1) + ".json");
    if (!r.level) {
      out.error = "built-in level " + std::to_string(i + 1) + ": " + r.error;
      // Stopping here keeps entry i equal to level i + 1; skipping the bad text would shift the
      // levels after it.
      break;
    }
    out.levels.push_back(std::move(*r.level));
  }
  return out;
}

// Started once: on a worker by PrepareDefaultLevelList, else made by the first caller.
std::shared_future<Made> DefaultLevelsJob(bool onWorker) {
  static std::mutex m;
  static std::shared_future<Made> job;
  std::lock_guard lock(m);
  // The first call fixes how the job runs, so preparing after the list was used starts nothing
  // new. A deferred job runs in the first get(), when the lock has been released.
  if (!job.valid())
    job = std::async(onWorker ? std::launch::async : std::launch::deferred, MakeDefaultLevels).share();
  return job;
}
}  // namespace

// Returns without waiting for the worker: the static job still shares the result, so dropping the
// returned future does not block.
void BuiltInLevels::PrepareDefaultLevelList() { DefaultLevelsJob(true); }

const std::vector<LevelTemplate>& BuiltInLevels::DefaultLevelList() {
  static const std::vector<LevelTemplate>& levels = [] {
    // Waits for the worker or does the parsing on this thread. The reference stays valid because
    // the static job keeps the result alive.
    const Made& made = DefaultLevelsJob(false).get();
    if (!made.error.empty()) Debug::LogError(made.error);
    // cref makes the lambda yield a reference; a plain return would copy the whole list.
    return std::cref(made.levels);
  }();
  return levels;
}

std::string BuiltInLevels::TextsFile(const std::vector<std::string>& documents) {
  std::string out = "// Levels 1 to " + std::to_string(documents.size()) +
                    " of the standard sequence, as LevelGenerator writes them. Written by\n"
                    "// `shelfwise-levelgen builtin --out src/content/levels/BuiltInLevelTexts.inc`; a test "
                    "checks they\n// are the generator's own.\n";
  // The delimiter allows a document to contain a closing parenthesis followed by a quote; only
  // )level followed by a quote would end the literal early.
  for (const auto& doc : documents) out += "R\"level(" + doc + ")level\",\n";
  return out;
}

}  // namespace sw
