#pragma once
// Sound: clips, the output device and AudioSource players.
//
//   AudioDevice::Open();                       // silent players if there is no sound device
//   auto clip = AudioClip::Load("assets/sounds/coin1.ogg", "coin1");
//   auto* src = go->AddComponent<AudioSource>();
//   src->clip = clip;
//   src->Play();
//
// Without an open device (headless runs, no sound card, or AudioDevice::SetSilent(true)) players are
// silent: they keep time on the engine's real clock (Time::unscaledTime) exactly as if they sounded,
// so game code and tests see the same isPlaying/time. Real or silent, every Play is recorded in
// AudioDevice::Played(). Everything here runs on the main thread (only an on-demand clip's file may be
// made on a worker, in the browser); the mixer is polled, never called back, so no game state is
// touched from the audio thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

#include "platform/GameObject.h"

namespace sw {

class AudioSource;

class AudioClip {
 public:
  struct Data;
  struct Key {};  // only this file's factories may build clips
  AudioClip(Key, std::string name, float length, std::unique_ptr<Data> data);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // Reads a WAV or Ogg Vorbis file; null (with an error logged) if it is missing or unreadable.
  static std::shared_ptr<AudioClip> Load(const std::string& path, std::string name);
  // A clip from interleaved 16-bit stereo samples, for sounds generated in code; null if invalid.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> interleavedStereo,
                                                int sampleRate);
  // A clip of known length whose WAV file is asked of makeFile only when it first sounds on a real
  // device, so silent runs never make it; an empty path answered leaves it silent.
  static std::shared_ptr<AudioClip> OnDemand(std::string name, float length,
                                             std::function<std::filesystem::path()> makeFile);

  const std::string& name() const { return name_; }
  float length() const { return length_; }  // seconds

 private:
  friend class AudioSource;
  friend class AudioDevice;
  std::string name_;
  float length_ = 0;
  std::unique_ptr<Data> data_;
};

// One Play as recorded by the device.
struct PlayedSound {
  std::string clip;    // clip name
  std::string object;  // name of the source's object
  double time = 0;     // Time::unscaledTime of the Play
  bool loop = false;   // it was played looping
};

class AudioDevice {
 public:
  // Opens the sound device and mixer; false (one log line, silent players) if that is impossible.
  static bool Open();
  // Stops every channel, frees the mixer's copies of clips and closes the device.
  static void Close();
  // Forces silent players even when a device could open (headless runs); stops what is sounding.
  static void SetSilent(bool silent);
  static bool isOpen();    // a real device is open
  static bool isSilent();  // players are silent (no device, or forced)

  // Every Play since the last TakePlayed, oldest first.
  static std::vector<PlayedSound> Played();
  // Returns Played() and clears the record.
  static std::vector<PlayedSound> TakePlayed();
  // Mixer channels sounding now (0 when silent); lets callers check that stopped sources went quiet.
  static int SoundingChannelCount();

 private:
  friend class AudioSource;
  static void Record(PlayedSound sound);
  static int AcquireChannel(AudioSource* owner);
  static void ReleaseChannel(int channel, AudioSource* owner);
  static bool OwnsChannel(int channel, const AudioSource* owner);
};

// Plays one clip at a time on its object (Unity-like). Stops when its object is disabled or destroyed.
class AudioSource : public Component {
 public:
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;
  float volume = 1;   // 0..1; read every update, so tweens of it are heard at once
  bool loop = false;  // read at Play
  bool mute = false;
  bool playOnAwake = false;  // off by default: code-made players get their clip after they are added

  // Plays clip from its start (restarting it if it plays or is paused); refused while disabled.
  void Play();
  // Stops and rewinds.
  void Stop();
  // Holds the sound and its clock where they are.
  void Pause();
  // Goes on from where Pause held it; nothing if it is not paused.
  void UnPause();
  // Sounding (or, when silent, within the clip's length, or looping); false while paused.
  bool isPlaying() const;
  bool isPaused() const { return isPaused_; }
  // Seconds into the clip (within the current loop); 0 when stopped.
  float time() const;
  // The volume it is heard at now: 0 when muted or not playing, else volume clamped to 0..1.
  float outputVolume() const;

  void Start() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioDevice;
  double Elapsed() const;
  void ApplyVolume();
  void ReleaseChannel();
  bool ChannelFinished() const;
  void StartChannel(Mix_Chunk* chunk);

  std::shared_ptr<AudioClip> playing_;  // the clip of the current Play (clip may be changed meanwhile)
  bool isStarted_ = false;              // Play happened and Stop/end has not
  bool isPaused_ = false;
  bool isLooping_ = false;
  double position_ = 0;  // seconds played before the last resume
  double resumedAt_ = 0;
  int channel_ = -1;
  int appliedVolume_ = -1;
  bool isFirstEnable_ = true;
  bool waitsForClip_ = false;  // played while its clip's file was still being made
};

}  // namespace sw
