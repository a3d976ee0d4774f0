/*
 * Drives the audio controller, the vibration switch and the sound synthesiser without a sound
 * card: silent test clips are registered and played, and the tests read back what the device
 * recorded. Controller tests advance time with Step(), since clips end, clones free up and music
 * fades over updates. Synthesiser tests load recipes, render them to 16-bit stereo samples and
 * check length, loudness, content hash and the cached files. The last controller test joins both
 * halves by opening a real device on a dummy driver, so that playing a sound renders it into the
 * cache. Preferences, time scale, data folder and device mode are shared by the whole process, so
 * tests that change the last three put them back at their end.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "ServicesFixture.h"
#include "platform/DataFolder.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "services/GamePreferences.h"
#include "services/SoundSynth.h"
#include "services/VibrationManager.h"

using namespace sw;

namespace {

std::shared_ptr<AudioClip> Tone(const std::string& name, float seconds) {
  // Silence at 1000 frames a second with two samples per frame: 0.5 s gives 1000 zeros, which play
  // for 500 ms.
  return AudioClip::FromSamples(name, std::vector<int16_t>(static_cast<size_t>(seconds * 1000) * 2, 0), 1000);
}

class AudioManagerTest : public ServicesTest {
 protected:
  // A controller with a few test clips: "tap" and "Click" (sounds), "BG" (looping music).
  AudioManager* Make(int clones = 2) {
    auto* manager = GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    manager->audioCloneManager->CreateClones(clones);
    // These three entries are the starting point that the registration test counts from.
    Register(manager, "tap", 0.5f);
    Register(manager, "Click", 0.5f);
    Register(manager, "BG", 10, true, true);
    return manager;
  }
  static void Register(AudioManager* m, const std::string& name, float seconds, bool music = false,
                       bool loop = false) {
    // Registration works through the controller's input fields: fill them in, then CreateSound
    // turns them into an entry.
    m->AudioName = name;
    m->audio = Tone(name, seconds);
    m->Loop = loop;
    m->IsMusic = music;
    m->CreateSound();
    // Cleared by hand, so that a sound registered after the music is not taken for music too.
    m->IsMusic = false;
  }
  // The name must be registered, as the result of Find is used without a check.
  static bool Playing(AudioManager* m, const std::string& name) { return m->Find(name)->Audio->isPlaying(); }
};

}  // namespace

TEST_F(AudioManagerTest, SwitchesSilenceOnlyTheirOwnKindAndOnlyAtOne) {
  struct Case {
    int sound, music;
    bool tapHeard, musicHeard;
  };
  // Just the value 1 switches a kind off; 2 leaves it audible, so the setting is not a plain zero
  // or non-zero flag.
  const Case cases[] = {{0, 0, true, true}, {1, 0, false, true}, {0, 1, true, false}, {2, 2, true, true}};
  auto* m = Make();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Sound " << c.sound << " Music " << c.music);
    GamePreferences::SetSound(c.sound);
    GamePreferences::SetMusic(c.music);
    // Throws away what was recorded before this case, so the comparison below sees its own two
    // plays.
    TakePlayedClips();
    m->Play("tap");
    m->Play("BG");
    std::vector<std::string> expected;
    if (c.tapHeard) expected.push_back("tap");
    if (c.musicHeard) expected.push_back("BG");
    EXPECT_EQ(TakePlayedClips(), expected);
  }
  Prefs::DeleteKey("Sound");  // deleting the key turns sound back on
  m->Play("tap");
  EXPECT_EQ(TakePlayedClips(), std::vector<std::string>{"tap"});
}

TEST_F(AudioManagerTest, VibrationStopsForAnyNonZeroSwitch) {
  struct Case {
    int stored;
    bool vibrates;
  };
  // Unlike sound and music, vibration treats 2 and -1 as off too, and runs at 0 alone.
  for (const auto& c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.stored);
    Vibrator::ClearRecorded();
    GamePreferences::SetVibrate(c.stored);
    VibrationManager::Vibrate(35);
    EXPECT_EQ(Vibrator::Recorded(), c.vibrates ? std::vector<int64_t>{35} : std::vector<int64_t>{});
  }
}

TEST_F(AudioManagerTest, ClonePoolOverlapsRepeatsAndDropsWhenFull) {
  auto* m = Make(2);
  m->Play("tap", AudioPlayType::Clone);
  Step();  // a clone is seen busy from the next update
  m->Play("tap", AudioPlayType::Clone);
  Step();
  m->Play("tap", AudioPlayType::Clone);  // both busy: dropped, not queued
  // Three requests met two clones: the first took AudioClone0, the second AudioClone1 because the
  // first was busy, and the third left no trace.
  auto played = AudioDevice::TakePlayed();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].object, "AudioClone0");
  EXPECT_EQ(played[1].object, "AudioClone1");
  EXPECT_FALSE(Playing(m, "tap"));      // the entry's own player is not used
  // Forty updates outlast the 0.5 s clip. The next play then starts again at AudioClone0, which
  // shows that the search begins at the front of the pool.
  for (int i = 0; i < 40; ++i) Step();  // the clips end; the clones free up
  m->Play("tap", AudioPlayType::Clone);
  played = AudioDevice::TakePlayed();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].object, "AudioClone0");
}

TEST_F(AudioManagerTest, StopAllSoundsSparesClickAndMusic) {
  auto* m = Make();
  // Click is a sound like tap, yet StopAllSounds leaves it running; stopping it takes a call with
  // its name.
  for (auto* name : {"tap", "Click", "BG"}) m->Play(name);
  m->StopAllSounds();
  EXPECT_FALSE(Playing(m, "tap"));
  EXPECT_TRUE(Playing(m, "Click"));
  EXPECT_TRUE(Playing(m, "BG"));
  m->StopAllMusics();
  EXPECT_FALSE(Playing(m, "BG"));
  EXPECT_TRUE(Playing(m, "Click"));
  m->Stop("Click");
  m->Stop("nothing");  // unknown names are ignored
  EXPECT_FALSE(Playing(m, "Click"));
}

TEST_F(AudioManagerTest, RegistrationRejectsBlanksAndDuplicatesAndResetsInputs) {
  auto* m = Make();
  LogCapture log;
  // Three refusals in a row: a name already taken, an empty name and a missing clip. Each logs one
  // line and adds no entry, so the list stays at three.
  m->AudioName = "tap";
  m->audio = Tone("second tap", 0.1f);
  m->CreateSound();
  EXPECT_TRUE(log.ContainsError("A sound is already exists with same name."));
  m->AudioName = "";
  m->audio = Tone("x", 0.1f);
  m->CreateSound();
  m->AudioName = "noClip";
  m->audio = nullptr;
  m->CreateSound();
  EXPECT_EQ(log.Take().size(), 3u);  // the duplicate and the two blanks, and no "added" line
  EXPECT_EQ(m->GameAudio.size(), 3u);
  ASSERT_EQ(m->GameAudio.size(), 3u);
  m->Play("tap");
  EXPECT_EQ(TakePlayedClips(), std::vector<std::string>{"tap"});  // the first registration plays

  m->AudioName = "loud";
  m->audio = Tone("loud", 0.1f);
  m->volume = 0.3f;
  // Every input is moved off its default here, so the checks below can tell that the values
  // reached the player and that the fields were then reset.
  m->Loop = m->Mute = m->PlayOnAwake = true;
  m->CreateSound();
  EXPECT_TRUE(log.Contains("Sound added with name loud"));
  auto* player = m->Find("loud")->Audio.get();
  EXPECT_FLOAT_EQ(player->volume, 0.3f);
  EXPECT_TRUE(player->loop && player->mute && player->playOnAwake);
  EXPECT_EQ(player->gameObject().name, "loud");
  // The reset keeps one sound's settings from leaking into the next registration; volume goes back
  // to 1, not to 0.
  EXPECT_TRUE(m->AudioName.empty());
  EXPECT_EQ(m->audio, nullptr);
  EXPECT_FLOAT_EQ(m->volume, 1);
  EXPECT_FALSE(m->Loop || m->Mute || m->PlayOnAwake);
}

TEST_F(AudioManagerTest, UnknownNamesAndPlayTypesDoNothing) {
  auto* m = Make();
  LogCapture log;
  m->Play("combo12");
  // A value outside the enum is accepted by the cast, so the controller has to ignore it itself,
  // and without a log line.
  m->Play("tap", static_cast<AudioPlayType>(7));
  EXPECT_TRUE(AudioDevice::TakePlayed().empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AudioManagerTest, MusicPausesAndComesBackOnRealTimeWhileTheGameIsStopped) {
  auto* m = Make();
  m->Play("BG");
  // With the time scale at 0 a fade counted in game time would never move, and the volume checks
  // below would fail.
  Time::timeScale = 0;  // the pause panel stops game time
  m->PauseAllMusics();
  // Seventy updates are enough for the fade to finish, so the volume is compared with its end
  // value and not with a point on the way.
  for (int i = 0; i < 70; ++i) Step();
  auto* bg = m->Find("BG")->Audio.get();
  EXPECT_TRUE(bg->isPaused());
  EXPECT_FLOAT_EQ(bg->volume, 0);
  m->PlayAllMusicsAfterPause();
  for (int i = 0; i < 70; ++i) Step();
  EXPECT_TRUE(bg->isPlaying());
  EXPECT_FLOAT_EQ(bg->volume, 1);
  // The preference changes while music is running, so coming back from the pause has to read it
  // again rather than resume whatever was paused.
  GamePreferences::SetMusic(1);  // switched off meanwhile: the music stays off
  m->PauseAllMusics();
  for (int i = 0; i < 70; ++i) Step();
  m->PlayAllMusicsAfterPause();
  EXPECT_FALSE(bg->isPlaying());
  // The time scale is static and would otherwise stay at 0 for the tests that follow.
  Time::timeScale = 1;
}

TEST_F(AudioManagerTest, SecondControllerDestroysItselfAndTheFirstStays) {
  auto* first = Make();
  auto* second = GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  (void)second;
  EXPECT_EQ(AudioManager::Instance.get(), first);
  // The kept scene must still find the first object under the name both share, so the newcomer may
  // not take its place.
  EXPECT_EQ(SceneManager::KeptScene().Find("AudioManager"), &first->gameObject());
}

TEST_F(AudioManagerTest, TheGameRegistryHoldsEveryNameTheGameAsksFor) {
  auto* m = AudioManager::CreateGameAudio(4);
  ASSERT_NE(m, nullptr);
  std::vector<std::string> names = {"btnClick",      "objectTap",  "coin1",  "time_alert",
                                    "levelComplete", "levelFaild", "BG",     "p_magnet1",
                                    "p_refresh",     "p_freeze",   "p_magic"};
  // The combo sounds run from combo1 to combo9; combo10 is checked further down to be absent, and
  // playing an unknown name does nothing.
  for (int i = 1; i <= 9; ++i) names.push_back("combo" + std::to_string(i));
  for (auto& name : names) {
    SCOPED_TRACE(name);
    const AudioList* entry = m->Find(name);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->Audio && entry->Audio->clip);
    EXPECT_GT(entry->Audio->clip->length(), 0.02f);
    // BG is the one name in this list that may be music, so the sound switch governs the rest.
    EXPECT_EQ(entry->IsMusic, name == "BG");
  }
  EXPECT_GE(m->Find("BG")->Audio->clip->length(), 30.f);
  EXPECT_TRUE(m->Find("BG")->Audio->loop);
  EXPECT_EQ(m->Find("combo10"), nullptr);
}

TEST(SoundSynth, RendersStayBelowFullScaleAndCombosRise) {
  auto recipes = SoundSynth::LoadRecipes(SoundSynth::DefaultRecipesFile());
  ASSERT_TRUE(recipes);
  float lastPitch = 0;
  for (auto& r : *recipes) {
    SCOPED_TRACE(r.name);
    auto samples = SoundSynth::Render(r);
    ASSERT_FALSE(samples.empty());
    int peak = 0;
    // Widened to int before abs, so that -32768 has a positive counterpart.
    for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    // The render is scaled to the recipe's peak, with one step of room for rounding. For a peak of
    // 0.5 the loudest sample must lie between 16056 and 16384.
    EXPECT_LE(peak, static_cast<int>(r.peak * 32767) + 1);
    EXPECT_GT(peak, static_cast<int>(r.peak * 32767 * 0.98f));  // normalised, not silent
    if (r.name.starts_with("combo")) {
      // Compares each combo's first note with the combo before it in file order, so the recipes
      // must be listed from low to high.
      EXPECT_GT(r.notes.front().freq, lastPitch);
      lastPitch = r.notes.front().freq;
    }
  }
}

// Loudness as heard: RMS of the render times the player's volume, in dB of full scale.
double HeardLevelDb(const SoundRecipe& r) {
  auto samples = SoundSynth::Render(r);
  double sum = 0;
  for (int16_t s : samples) sum += double(s) * s;
  // An empty render divides by 1 instead of 0 and gives an RMS of 0.
  double rms = std::sqrt(sum / std::max<size_t>(1, samples.size())) / 32768.0;
  // The floor of 1e-9 keeps the logarithm finite, so silence reads as -180 dB. An RMS of 0.5 at
  // volume 0.5 makes 0.25, about -12 dB.
  return 20 * std::log10(std::max(1e-9, rms * r.volume));
}

TEST(SoundSynth, NoSoundStandsOutAboveTheOthers) {
  // An alert that is much louder than the rest of the game startles rather than warns.
  auto recipes = SoundSynth::LoadRecipes(SoundSynth::DefaultRecipesFile());
  ASSERT_TRUE(recipes);
  std::vector<std::pair<double, std::string>> levels;
  for (auto& r : *recipes)
    if (!r.music) levels.push_back({HeardLevelDb(r), r.name});
  ASSERT_GE(levels.size(), 5u);
  auto sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  // With an even number of sounds this takes the upper of the two middle levels: index 3 of six.
  double median = sorted[sorted.size() / 2].first;
  for (auto& [db, name] : levels) {
    // The limit is relative, so making the whole set louder or quieter passes; 3 dB is about 1.4
    // times the amplitude. The alert is bounded on both sides.
    EXPECT_LE(db, median + 3) << name << " is " << db - median << " dB above the median sound";
    if (name == "time_alert") EXPECT_GE(db, median - 3) << "the alert must still be heard";
  }
}

TEST(SoundSynth, NoteNamesAndBadRecipes) {
  // Equal temperament from A4 = 440 Hz: C#5 is four semitones up, 440 × 2^(4/12) = 554.37, and Bb3
  // eleven down, 233.08.
  EXPECT_NEAR(SoundSynth::NoteFrequency("A4"), 440, 0.01);
  EXPECT_NEAR(SoundSynth::NoteFrequency("C#5"), 554.37, 0.01);
  EXPECT_NEAR(SoundSynth::NoteFrequency("Bb3"), 233.08, 0.01);
  // Zero marks a name that cannot be read, whether the letter, the octave or the accidental is
  // wrong.
  for (auto* bad : {"", "H4", "A", "A44", "Ax4"}) EXPECT_EQ(SoundSynth::NoteFrequency(bad), 0) << bad;
  sw::testing::TempDir dir;
  LogCapture log;
  { std::ofstream(dir / "broken.json") << "{\"sounds\": ["; }
  // Broken JSON gives no result at all, unlike a readable file with bad entries, which still
  // yields its good ones.
  EXPECT_FALSE(SoundSynth::LoadRecipes(dir / "broken.json"));
  {
    // Of four recipes just "ok" survives: the others have an unknown note, no name and an unknown
    // chord. The block closes the file before it is loaded.
    std::ofstream(dir / "mixed.json") << R"({"sounds": [{"name": "ok", "notes": [{"freq": "A4"}]},
        {"name": "bad", "notes": [{"freq": "H9"}]}, {"notes": [{"freq": 300}]},
        {"name": "song", "song": {"chords": "C Xm"}}]})";
  }
  auto mixed = SoundSynth::LoadRecipes(dir / "mixed.json");
  ASSERT_TRUE(mixed);
  ASSERT_EQ(mixed->size(), 1u);
  EXPECT_EQ((*mixed)[0].name, "ok");
  EXPECT_TRUE(log.ContainsError("'bad' is skipped"));
  EXPECT_TRUE(log.ContainsError("unknown chord Xm"));
}

namespace {

// Small recipes covering every way a render's length is decided: the last note, a set length, an
// echo tail, a loop (no tail) and a song (bars of chords).
const char* kShapes = R"({"sounds": [
  {"name": "notes", "notes": [{"freq": "A4", "length": 0.05}, {"at": 0.03, "freq": 300, "length": 0.04}]},
  {"name": "fixed", "length": 0.07, "notes": [{"freq": "C5", "length": 0.2}]},
  {"name": "echo", "echo": {"delay": 0.02, "feedback": 0.3, "mix": 0.4}, "notes": [{"freq": 500, "length": 0.03}]},
  {"name": "loop", "loop": true, "echo": {"delay": 0.02, "feedback": 0.3, "mix": 0.4},
   "notes": [{"freq": 500, "length": 0.05}]},
  {"name": "song", "song": {"bpm": 600, "chords": "C Am", "tracks": [{"kind": "pad", "wave": "triangle"}]}}
]})";

std::vector<SoundRecipe> Shapes(const sw::testing::TempDir& dir) {
  // The temporary stream is closed at the end of this statement, so the load below finds the
  // complete file.
  std::ofstream(dir / "shapes.json") << kShapes;
  auto recipes = SoundSynth::LoadRecipes(dir / "shapes.json");
  // A failed load becomes an empty list, which the callers' size checks then report.
  return recipes ? *recipes : std::vector<SoundRecipe>{};
}

// Binary mode keeps the bytes as stored, which the comparisons below need.
std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(SoundSynth, LengthsAreKnownWithoutRendering) {
  sw::testing::TempDir dir;
  auto recipes = Shapes(dir);
  ASSERT_EQ(recipes.size(), 5u);
  for (auto& r : recipes) {
    SCOPED_TRACE(r.name);
    size_t frames = SoundSynth::FrameCount(r);
    EXPECT_GT(frames, 0u);
    // FrameCount must agree with the real render for each shape, two samples per frame, because a
    // clip's length and the expected file size are worked out from it.
    EXPECT_EQ(SoundSynth::Render(r).size(), frames * 2);
    // The cache folder is passed as a function, so the clip can ask for it when it needs it.
    auto clip = SoundSynth::MakeCachedClip(r, [&] { return dir / "cache"; });
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->length(), float(double(frames) / SoundSynth::kSampleRate));
  }
}

TEST(SoundSynth, ContentHashFollowsWhatShapesTheSound) {
  sw::testing::TempDir dir;
  auto recipes = Shapes(dir);
  ASSERT_FALSE(recipes.empty());
  const SoundRecipe base = recipes[0];
  const std::string hash = SoundSynth::ContentHash(base);
  EXPECT_EQ(hash.size(), 16u);
  EXPECT_EQ(SoundSynth::ContentHash(base), hash);
  // Each change is made to a fresh copy of the base, so one difference at a time is measured.
  auto differs = [&](auto change) {
    SoundRecipe r = base;
    change(r);
    return SoundSynth::ContentHash(r) != hash;
  };
  EXPECT_TRUE(differs([](SoundRecipe& r) { r.name = "other"; }));
  EXPECT_TRUE(differs([](SoundRecipe& r) { r.loop = true; }));
  EXPECT_TRUE(differs([](SoundRecipe& r) { r.peak = 0.5f; }));
  EXPECT_TRUE(differs([](SoundRecipe& r) { r.echo.mix = 0.1f; }));
  // A thousandth of a hertz must count, so the hash cannot be built from coarsely rounded numbers.
  EXPECT_TRUE(differs([](SoundRecipe& r) { r.notes[1].freq += 0.001f; }));
  EXPECT_TRUE(differs([](SoundRecipe& r) { r.notes[0].wave = "bell"; }));
  EXPECT_TRUE(differs([](SoundRecipe& r) { r.notes.pop_back(); }));
  // The player's volume and switch do not change the samples.
  EXPECT_FALSE(differs([](SoundRecipe& r) { r.volume = 0.3f, r.music = true; }));
}

TEST(SoundSynth, CachedRendersAreWrittenOnceReadBackAndRemadeWhenDamagedOrChanged) {
  sw::testing::TempDir dir;
  auto recipes = Shapes(dir);
  ASSERT_FALSE(recipes.empty());
  SoundRecipe r = recipes[0];
  const auto cache = dir / "cache";

  auto file = SoundSynth::CachedFile(r, cache);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.parent_path(), cache);
  // The hash is part of the name, so a changed recipe looks for another file and cannot pick up an
  // outdated render.
  EXPECT_NE(file.filename().string().find(SoundSynth::ContentHash(r)), std::string::npos);
  const auto rendered = FileBytes(file);
  // A 44-byte header, then four bytes per frame: two channels of 16 bits.
  ASSERT_EQ(rendered.size(), 44 + SoundSynth::FrameCount(r) * 4);
  // The file is the render, sample for sample.
  auto samples = SoundSynth::Render(r);
  ASSERT_EQ(std::memcmp(rendered.data() + 44, samples.data(), samples.size() * 2), 0);

  // A file of the right size is read back as it stands, not rendered again.
  auto marked = rendered;
  // Changes one byte beyond the header and leaves the size alone. If the file were rendered again
  // this mark would vanish, so finding it intact proves that the file was reused.
  marked[100] ^= 0x55;
  {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(marked.data()), marked.size());
  }
  EXPECT_EQ(SoundSynth::CachedFile(r, cache), file);
  EXPECT_EQ(FileBytes(file), marked);

  // A cut-off file is made again.
  std::filesystem::resize_file(file, 300);
  // At 300 bytes the size no longer matches the recipe's frame count; the file is rendered again
  // under the same name and loses the mark as well.
  EXPECT_EQ(SoundSynth::CachedFile(r, cache), file);
  EXPECT_EQ(FileBytes(file), rendered);

  // A changed recipe gets a new file and the old render goes.
  SoundRecipe changed = r;
  // The first note goes from 440 to 880 Hz under the same recipe name, which is how the older file
  // is known to be replaced.
  changed.notes[0].freq = 880;
  auto newer = SoundSynth::CachedFile(changed, cache);
  ASSERT_FALSE(newer.empty());
  EXPECT_NE(newer, file);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(newer));

  // A cache that cannot be written is an error, not a crash.
  { std::ofstream(dir / "blocked") << "a file where the folder should be"; }
  LogCapture log;
  // An ordinary file stands where the folder should be, so nothing can be created below it; the
  // caller gets an empty path and an error line.
  EXPECT_TRUE(SoundSynth::CachedFile(r, dir / "blocked").empty());
  EXPECT_TRUE(log.ContainsError("cannot be cached"));
}

TEST_F(AudioManagerTest, SilentRunsRenderNothingAndRealOnesCacheOnFirstPlay) {
  sw::DataFolder::Set(dir() / "data");
  // Resets the data folder when the test leaves, also through a failed assertion or the skip
  // below.
  struct Restore {
    ~Restore() { sw::DataFolder::Reset(); }
  } restore;
  const auto cache = dir() / "data" / "sounds";
  auto* m = AudioManager::CreateGameAudio(2);
  ASSERT_NE(m, nullptr);
  for (auto& e : m->GameAudio) m->Play(e.AudioName);
  // Silent plays are still recorded, one per entry, although no samples were made for them.
  EXPECT_EQ(TakePlayedClips().size(), m->GameAudio.size());
  EXPECT_FALSE(std::filesystem::exists(dir() / "data")) << "a silent run made the data folder";

  // SDL's dummy driver plays like a card would: the first play renders into the cache.
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied before setenv, which may invalidate the text getenv pointed to; afterwards `old` serves
  // just to tell whether the variable was set.
  std::string had = old ? old : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioDevice::SetSilent(false);
  bool open = AudioDevice::Open();
  // The driver choice matters while the device opens, so the variable is restored right after and
  // before the skip can leave the test.
  old ? setenv("SDL_AUDIODRIVER", had.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
  if (!open) GTEST_SKIP() << "SDL has no dummy audio driver here";
  m->Play("objectTap");
  // One sound goes through its own player and one through a clone, so both ways of playing have to
  // fill the cache.
  m->Play("coin1", AudioPlayType::Clone);
  std::vector<std::string> files;
  for (auto& f : std::filesystem::directory_iterator(cache)) files.push_back(f.path().filename().string());
  // Directory order is unspecified, hence the sort. Exactly two files means that the sounds not
  // played were not rendered.
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].starts_with("coin1-")) << files[0];
  EXPECT_TRUE(files[1].starts_with("objectTap-")) << files[1];
  // Whole renders of those two recipes (whether they still sound depends on how long rendering took).
  auto recipes = SoundSynth::LoadRecipes(SoundSynth::DefaultRecipesFile());
  ASSERT_TRUE(recipes);
  for (auto& r : *recipes)
    if (r.name == "coin1" || r.name == "objectTap")
      EXPECT_EQ(std::filesystem::file_size(cache / (r.name + "-" + SoundSynth::ContentHash(r) + ".wav")),
                44 + SoundSynth::FrameCount(r) * 4)
          << r.name;
  // Close the device and return to silent mode, which the other tests rely on to record plays
  // without a card.
  AudioDevice::Close();
  AudioDevice::SetSilent(true);
}
