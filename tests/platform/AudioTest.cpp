#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "EngineFixture.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;

namespace {

// Steps of 1/64 s add up exactly, so "the clip's length has passed" lands on a known update.
constexpr float kDt = 1.f / 64;

std::shared_ptr<AudioClip> Silence(const std::string& name, float seconds, int rate = 1000) {
  return AudioClip::FromSamples(name, std::vector<int16_t>(static_cast<size_t>(seconds * rate) * 2, 0), rate);
}

AudioSource* MakeSource(const std::string& objectName, std::shared_ptr<AudioClip> clip, bool loop = false) {
  auto* go = GameObject::Create(objectName);
  auto* src = go->AddComponent<AudioSource>();
  src->clip = std::move(clip);
  src->loop = loop;
  return src;
}

class AudioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AudioDevice::SetSilent(true);
    AudioDevice::TakePlayed();
  }
  void TearDown() override {
    EngineTest::TearDown();
    AudioDevice::Close();
    AudioDevice::SetSilent(false);
    AudioDevice::TakePlayed();
  }
  static void StepN(int n) { Step(n, kDt); }
};

// Sets an environment variable for one scope.
struct EnvOverride {
  std::string key;
  std::string old;
  bool had;
  EnvOverride(std::string k, const char* value) : key(std::move(k)) {
    const char* o = std::getenv(key.c_str());
    had = o != nullptr;
    if (had) old = o;
    setenv(key.c_str(), value, 1);
  }
  ~EnvOverride() {
    if (had)
      setenv(key.c_str(), old.c_str(), 1);
    else
      unsetenv(key.c_str());
  }
};

}  // namespace

TEST_F(AudioTest, DeviceThatCannotOpenFallsBackToSilentPlayers) {
  AudioDevice::SetSilent(false);
  EnvOverride driver("SDL_AUDIODRIVER", "no_such_audio_driver");
  LogCapture log;
  EXPECT_FALSE(AudioDevice::Open());
  EXPECT_FALSE(AudioDevice::isOpen());
  EXPECT_TRUE(AudioDevice::isSilent());
  EXPECT_EQ(log.Lines().size(), 1u);

  auto* src = MakeSource("Music", Silence("BG", 0.5f));
  src->Play();
  StepN(8);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_FLOAT_EQ(src->time(), 0.125f);
  ASSERT_EQ(AudioDevice::Played().size(), 1u);
  EXPECT_EQ(AudioDevice::Played()[0].clip, "BG");
}

// The sound library's own complaints (alsa-lib's "cannot find card '0'" and the like, on a machine
// without a sound card) stay off the terminal: the player reads the game's one warning.
TEST_F(AudioTest, TheSoundLibraryPrintsNothingOfItsOwnOnTheTerminal) {
  AudioDevice::SetSilent(false);
  EnvOverride driver("SDL_AUDIODRIVER", "alsa");
  std::filesystem::path file = std::filesystem::temp_directory_path() / "shelfwise-audio-stderr.txt";
  std::fflush(stderr);
  int saved = dup(2);
  int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(to, 0);
  dup2(to, 2);
  close(to);
  AudioDevice::Open();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::ifstream in(file);
  std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
}

TEST_F(AudioTest, SilentPlayersKeepTheClipsTime) {
  struct Case {
    bool loop;
    int updates;  // of 1/64 s after Play; the clip lasts 0.5 s = 32 updates
    bool playing;
    float time;
  };
  const Case cases[] = {
      {false, 16, true, 0.25f}, {false, 31, true, 31 * kDt}, {false, 32, false, 0},
      {false, 90, false, 0},    {true, 32, true, 0},         {true, 80, true, 0.25f},
  };
  for (const auto& c : cases) {
    Engine::Reset();
    // Game time stopped must not stop sounds: players run on real time.
    Time::timeScale = 0;
    auto* src = MakeSource("Player", Silence("combo1", 0.5f), c.loop);
    src->Play();
    StepN(c.updates);
    EXPECT_EQ(src->isPlaying(), c.playing) << "loop " << c.loop << " after " << c.updates;
    EXPECT_FLOAT_EQ(src->time(), c.time) << "loop " << c.loop << " after " << c.updates;
  }
}

TEST_F(AudioTest, PauseHoldsTheClockAndUnPauseGoesOn) {
  auto* src = MakeSource("Player", Silence("levelComplete", 0.5f));
  src->Play();
  StepN(8);
  src->Pause();
  StepN(100);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(src->isPaused());
  EXPECT_FLOAT_EQ(src->time(), 0.125f);

  src->UnPause();
  StepN(23);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_FLOAT_EQ(src->time(), 31 * kDt);
  StepN(1);
  EXPECT_FALSE(src->isPlaying());

  // UnPause of a stopped player does not bring it back; Play restarts from the start.
  src->UnPause();
  EXPECT_FALSE(src->isPlaying());
  src->Play();
  StepN(4);
  EXPECT_FLOAT_EQ(src->time(), 4 * kDt);
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_FLOAT_EQ(src->time(), 0);
}

TEST_F(AudioTest, EveryPlayIsRecordedUntilTaken) {
  auto* click = MakeSource("Button", Silence("btnClick", 0.1f));
  auto* music = MakeSource("Music", Silence("BG", 2), true);
  click->Play();
  StepN(4);
  music->Play();
  click->Play();  // a restart is a play of its own

  auto played = AudioDevice::Played();
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0].clip, "btnClick");
  EXPECT_EQ(played[0].object, "Button");
  EXPECT_DOUBLE_EQ(played[0].time, 0);
  EXPECT_FALSE(played[0].loop);
  EXPECT_EQ(played[1].clip, "BG");
  EXPECT_EQ(played[1].object, "Music");
  EXPECT_DOUBLE_EQ(played[1].time, 4 * kDt);
  EXPECT_TRUE(played[1].loop);
  EXPECT_EQ(played[2].clip, "btnClick");

  EXPECT_EQ(AudioDevice::Played().size(), 3u);  // reading does not clear
  EXPECT_EQ(AudioDevice::TakePlayed().size(), 3u);
  EXPECT_TRUE(AudioDevice::Played().empty());

  // A player with no clip logs an error and records nothing.
  LogCapture log;
  auto* empty = MakeSource("Empty", nullptr);
  empty->Play();
  EXPECT_TRUE(log.ContainsError("Empty"));
  EXPECT_FALSE(empty->isPlaying());
  // Nor does one on an inactive object: nothing would stop it.
  auto* hidden = MakeSource("Hidden", Silence("coin1", 1));
  hidden->gameObject().SetActive(false);
  hidden->Play();
  EXPECT_TRUE(log.ContainsError("Hidden"));
  EXPECT_FALSE(hidden->isPlaying());
  EXPECT_TRUE(AudioDevice::Played().empty());
}

TEST_F(AudioTest, PlayOnAwakePlaysOnceTheObjectStartsAndAgainWhenReactivated) {
  auto* src = MakeSource("Ambient", Silence("BG", 1));
  src->playOnAwake = true;
  EXPECT_TRUE(AudioDevice::Played().empty());
  StepN(1);
  EXPECT_TRUE(src->isPlaying());
  src->gameObject().SetActive(false);
  EXPECT_FALSE(src->isPlaying());  // disabling stops it
  src->gameObject().SetActive(true);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(AudioDevice::Played().size(), 2u);
}

TEST_F(AudioTest, ClipsLoadFromWavFilesAndMissingFilesLogErrors) {
  auto dir = std::filesystem::temp_directory_path() / ("sw_audio_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // 0.25 s of 16-bit stereo at 8000 Hz.
  const uint32_t frames = 2000, rate = 8000, bytes = frames * 4;
  {
    std::ofstream out(dir / "tap.wav", std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    std::string zeros(bytes, '\0');
    out.write(zeros.data(), bytes);
  }
  std::ofstream(dir / "noise.wav") << "not a sound";

  EnvOverride driver("SDL_AUDIODRIVER", "dummy");
  for (bool real : {false, true}) {
    AudioDevice::SetSilent(!real);
    if (real && !AudioDevice::Open()) continue;  // no dummy driver: the silent pass covered it
    auto clip = AudioClip::Load((dir / "tap.wav").string(), "objectTap");
    ASSERT_TRUE(clip) << "real " << real;
    EXPECT_EQ(clip->name(), "objectTap");
    EXPECT_NEAR(clip->length(), 0.25f, 1e-3) << "real " << real;

    LogCapture log;
    EXPECT_FALSE(AudioClip::Load((dir / "missing.wav").string(), "ghost"));
    EXPECT_TRUE(log.ContainsError("missing.wav"));
    EXPECT_FALSE(AudioClip::Load((dir / "noise.wav").string(), "noise"));
    EXPECT_TRUE(log.ContainsError("noise.wav"));
    AudioDevice::Close();
  }
  std::filesystem::remove_all(dir);

  LogCapture log;
  EXPECT_FALSE(AudioClip::FromSamples("bad", {0, 0}, 0));
  EXPECT_TRUE(log.ContainsError("bad"));
  EXPECT_FLOAT_EQ(Silence("half", 0.5f, 8000)->length(), 0.5f);
}

// The rest plays through the mixer.
class AudioMixerTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    AudioDevice::SetSilent(false);
    // SDL's dummy driver consumes sound like a card would, on any machine.
    EnvOverride driver("SDL_AUDIODRIVER", "dummy");
    if (!AudioDevice::Open()) GTEST_SKIP() << "SDL has no dummy audio driver here";
  }
};

TEST_F(AudioMixerTest, StoppedDisabledAndDestroyedSourcesFreeTheirChannels) {
  auto clip = Silence("BG", 30, 8000);  // far longer than the test
  std::vector<AudioSource*> sources;
  // More sources than the mixer starts with: channels are added as needed.
  for (int i = 0; i < 20; ++i) sources.push_back(MakeSource("S" + std::to_string(i), clip));
  for (auto* s : sources) s->Play();
  StepN(1);
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 20);
  for (auto* s : sources) EXPECT_TRUE(s->isPlaying());

  sources[0]->Stop();
  sources[1]->gameObject().SetActive(false);
  Destroy(&sources[2]->gameObject());
  DestroyImmediate(&sources[3]->gameObject());
  sources[4]->Pause();
  StepN(1);
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 15);
  EXPECT_FALSE(sources[4]->isPlaying());
  sources[4]->UnPause();
  EXPECT_TRUE(sources[4]->isPlaying());
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 16);

  Engine::Reset();
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 0);
  EXPECT_EQ(AudioDevice::Played().size(), 20u);
}

TEST_F(AudioMixerTest, VolumeTweensAndMuteReachTheMixer) {
  auto* src = MakeSource("Music", Silence("BG", 30, 8000), true);
  src->volume = 1;
  src->Play();
  Tween::Float(
      src, [src] { return src->volume; }, [src](float v) { src->volume = v; }, 0, 0.5f)
      .SetEase(Ease::Linear);
  StepN(16);
  // Heard at the tweened value in the same update, wherever the tween has got to.
  EXPECT_GT(src->volume, 0.3f);
  EXPECT_LT(src->volume, 0.7f);
  EXPECT_NEAR(src->outputVolume(), src->volume, 1.f / 256);
  StepN(20);
  EXPECT_NEAR(src->outputVolume(), 0, 1e-6);
  EXPECT_TRUE(src->isPlaying());  // quiet, but still sounding

  src->volume = 0.75f;
  src->mute = true;
  StepN(1);
  EXPECT_EQ(src->outputVolume(), 0);
  src->mute = false;
  StepN(1);
  EXPECT_NEAR(src->outputVolume(), 0.75f, 1.f / 128);

  // A forced switch to silent players takes their channels; the player keeps silent time.
  AudioDevice::SetSilent(true);
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 0);
  EXPECT_TRUE(src->isPlaying());
}

TEST_F(AudioMixerTest, OnDemandClipsAreMadeOnceWhenTheyFirstSound) {
  sw::testing::TempDir dir;
  const auto wav = dir / "made.wav";
  {
    // 4 s of 16-bit stereo at 8 kHz: longer than the test, so it is still sounding when checked.
    std::ofstream out(wav, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4), u32(36 + 128000), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(2);
    u32(8000), u32(32000), u16(4), u16(16), out.write("data", 4), u32(128000);
    out.write(std::string(128000, '\0').data(), 128000);
  }
  int made = 0;
  auto clip = AudioClip::OnDemand("made", 4, [&] {
    ++made;
    return wav;
  });
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->length(), 4);
  auto* src = MakeSource("S", clip);

  // A silent player keeps time on the clip's length and never asks for the file.
  AudioDevice::SetSilent(true);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(made, 0);
  src->Stop();

  AudioDevice::SetSilent(false);
  for (int i = 0; i < 3; ++i) {
    src->Play();
    StepN(1);
    EXPECT_EQ(AudioDevice::SoundingChannelCount(), 1);
  }
  EXPECT_EQ(made, 1);

  // A maker that cannot give a file leaves the clip silent: asked once, and its time still runs.
  int failed = 0;
  auto broken = AudioClip::OnDemand("broken", 0.5f, [&] {
    ++failed;
    return std::filesystem::path();
  });
  auto* other = MakeSource("T", broken);
  src->Stop();
  other->Play();
  other->Play();
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 0);
  EXPECT_TRUE(other->isPlaying());
  StepN(40);  // 0.625 s
  EXPECT_FALSE(other->isPlaying());

  LogCapture log;
  EXPECT_FALSE(AudioClip::OnDemand("none", 1, {}));
  EXPECT_TRUE(log.ContainsError("none"));
}

// The browser's way: the files of on-demand clips are made on workers as soon as the clips are
// declared. A Play before its file is made keeps silent time; once made, a looping clip (music)
// starts, a short sound that would now come late stays silent, and a source stopped meanwhile stays
// stopped. Later Plays sound at once.
TEST_F(AudioMixerTest, ClipsMadeAheadOnWorkersStartWhenMadeOnlyIfTheyLoop) {
  struct Ahead {
    Ahead() { platform_detail::MakeSoundsAheadForTests(true); }
    ~Ahead() { platform_detail::MakeSoundsAheadForTests(false); }
  } ahead;
  sw::testing::TempDir dir;
  const auto wav = dir / "made.wav";
  {
    std::ofstream out(wav, std::ios::binary);  // 4 s of 16-bit stereo silence at 8 kHz
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4), u32(36 + 128000), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(2);
    u32(8000), u32(32000), u16(4), u16(16), out.write("data", 4), u32(128000);
    out.write(std::string(128000, '\0').data(), 128000);
  }
  // The makers wait until released, as a long render would.
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  std::atomic<int> made{0};
  std::atomic<bool> onMainThread{false};
  const auto main = std::this_thread::get_id();
  auto maker = [&] {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return go; });
    if (std::this_thread::get_id() == main) onMainThread = true;
    ++made;
    return wav;
  };
  auto music = AudioClip::OnDemand("BG", 4, maker);
  auto tap = AudioClip::OnDemand("tap", 0.5f, maker);
  ASSERT_TRUE(music && tap);
  auto* bg = MakeSource("Music", music, true);
  auto* fx = MakeSource("Fx", tap);
  auto* stopped = MakeSource("Stopped", music, true);
  bg->Play();
  fx->Play();
  stopped->Play();
  StepN(1);
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 0);
  EXPECT_TRUE(bg->isPlaying());  // its time runs meanwhile
  stopped->Stop();
  StepN(16);  // a quarter second: the short sound would come late
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  for (int i = 0; i < 1000 && AudioDevice::SoundingChannelCount() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    StepN(1);
  }
  StepN(1);
  EXPECT_EQ(made, 2);
  EXPECT_FALSE(onMainThread);
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 1);  // the music only
  EXPECT_FALSE(stopped->isPlaying());
  fx->Play();
  EXPECT_EQ(AudioDevice::SoundingChannelCount(), 2);
  EXPECT_EQ(made, 2);  // each file made once
}
