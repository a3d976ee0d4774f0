#include "platform/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/MixerLibrary.h"
#include "platform/Time.h"

namespace sw {

namespace {
// An on-demand clip's file being made ahead on a worker thread (platform_detail::MakeSoundsAhead).
struct Making {
  std::mutex mutex;
  bool done = false;
  std::filesystem::path path;  // empty when the maker failed (it logged why)
};
}  // namespace

struct AudioClip::Data {
  std::string path;                                 // file clips
  std::function<std::filesystem::path()> makeFile;  // on-demand clips, until the file is made
  std::shared_ptr<Making> making;                   // on-demand clips made ahead, until taken
  bool isOnDemand = false;
  std::vector<int16_t> pcm;    // generated clips, interleaved stereo
  int sampleRate = 0;          // generated clips
  Mix_Chunk* chunk = nullptr;  // the mixer's copy, made when first played on a real device
  bool isUnplayable = false;   // the mixer could not decode it; later Plays stay silent
};

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;

struct DeviceState {
  bool isOpen = false;
  bool isForcedSilent = false;
  bool isSubsystemUp = false;
  std::vector<AudioSource*> owners;  // by mixer channel
  std::set<AudioClip::Data*> clips;  // every live clip, so Close can free their chunks
  std::mutex playedMutex;
  std::vector<PlayedSound> played;
};

// Never destroyed: clips held in other files' statics may unregister after this file's statics are gone.
DeviceState& State() {
  static DeviceState* s = new DeviceState;
  return *s;
}

using platform_detail::LoadMixer;
using platform_detail::Mixer;

bool RealOutput() { return State().isOpen && !State().isForcedSilent; }

// The files of on-demand clips made ahead: the longest first (the music is wanted soonest and takes
// longest), by two workers that end when nothing is left.
struct MakeQueue {
  struct Job {
    float length;
    std::function<std::filesystem::path()> make;
    std::shared_ptr<Making> making;
  };
  std::mutex mutex;
  std::deque<Job> jobs;
  int workers = 0;
};
MakeQueue& Queue() {
  static MakeQueue* q = new MakeQueue;  // never destroyed: workers may outlive the statics
  return *q;
}

void MakeAhead(float length, std::function<std::filesystem::path()> make, std::shared_ptr<Making> making) {
  constexpr int kWorkers = 2;
  auto& q = Queue();
  std::lock_guard lock(q.mutex);
  auto at =
      std::find_if(q.jobs.begin(), q.jobs.end(), [&](const MakeQueue::Job& j) { return j.length < length; });
  q.jobs.insert(at, {length, std::move(make), std::move(making)});
  if (q.workers >= kWorkers) return;
  ++q.workers;
  std::thread([&q] {
    for (;;) {
      MakeQueue::Job job;
      {
        std::lock_guard lock(q.mutex);
        if (q.jobs.empty()) {
          --q.workers;
          return;
        }
        job = std::move(q.jobs.front());
        q.jobs.pop_front();
      }
      std::filesystem::path path = job.make();
      std::lock_guard lock(job.making->mutex);
      job.making->path = std::move(path);
      job.making->done = true;
    }
  }).detach();
}

// Whether the clip's file is still being made ahead; once made, the path is taken into the clip.
bool StillMaking(AudioClip::Data& d) {
  if (!d.making) return false;
  {
    std::lock_guard lock(d.making->mutex);
    if (!d.making->done) return true;
    d.path = d.making->path.string();
  }
  d.making.reset();
  return false;
}

uint32_t ReadU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Length of an Ogg Vorbis stream without decoding it: the last page's granule position (the sample
// count) over the rate in the identification header. Lets silent runs know lengths with no mixer.
float OggVorbisLength(const std::vector<unsigned char>& bytes, bool& ok) {
  ok = false;
  if (bytes.size() < 64 || std::memcmp(bytes.data(), "OggS", 4) != 0) return 0;
  static const unsigned char kIdent[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
  auto id = std::search(bytes.begin(), bytes.end(), std::begin(kIdent), std::end(kIdent));
  if (bytes.end() - id < 16) return 0;
  uint32_t rate = ReadU32(&*id + 12);
  if (rate == 0) return 0;
  for (size_t i = bytes.size() - 27; i > 0; --i) {
    if (std::memcmp(&bytes[i], "OggS", 4) != 0) continue;
    uint64_t granule = 0;
    for (int b = 7; b >= 0; --b) granule = granule << 8 | bytes[i + 6 + b];
    if (granule == ~uint64_t(0)) continue;  // a page where no packet ends
    ok = true;
    return static_cast<float>(double(granule) / rate);
  }
  return 0;
}

float ChunkLength(const Mix_Chunk* chunk) {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!Mixer().QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0;
  double frameBytes = double(SDL_AUDIO_BITSIZE(format)) / 8 * channels;
  return static_cast<float>(chunk->alen / frameBytes / freq);
}

// A RIFF/WAVE image of 16-bit stereo samples, so the mixer converts them to its own format.
std::vector<unsigned char> WavImage(const std::vector<int16_t>& pcm, int rate) {
  uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
  std::vector<unsigned char> out(44 + dataBytes);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    out[at] = static_cast<unsigned char>(v);
    out[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  std::memcpy(&out[0], "RIFF", 4);
  put32(4, 36 + dataBytes);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, 2);
  put32(24, static_cast<uint32_t>(rate));
  put32(28, static_cast<uint32_t>(rate) * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, dataBytes);
  for (size_t i = 0; i < pcm.size(); ++i) put16(44 + 2 * i, static_cast<uint16_t>(pcm[i]));
  return out;
}

// Decodes a file for the mixer. The stream is closed here, not by the mixer: some of its failure
// paths leave it open.
Mix_Chunk* LoadChunk(const std::string& path) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) return nullptr;
  Mix_Chunk* chunk = Mixer().LoadWAV_RW(rw, 0);
  SDL_RWclose(rw);
  return chunk;
}

// The mixer's copy of a clip, decoded on first real use.
Mix_Chunk* ChunkOf(AudioClip& clip, AudioClip::Data& d) {
  if (d.chunk || d.isUnplayable || !RealOutput()) return d.chunk;
  if (StillMaking(d)) return nullptr;
  if (d.isOnDemand && d.path.empty()) {
    if (d.makeFile) d.path = std::exchange(d.makeFile, {})().string();
    if (d.path.empty()) {
      d.isUnplayable = true;  // the maker logged why, once
      return nullptr;
    }
  }
  if (!d.path.empty()) {
    d.chunk = LoadChunk(d.path);
  } else {
    auto image = WavImage(d.pcm, d.sampleRate);
    d.chunk = Mixer().LoadWAV_RW(SDL_RWFromConstMem(image.data(), static_cast<int>(image.size())), 1);
  }
  if (!d.chunk) {
    d.isUnplayable = true;
    Debug::LogError("AudioClip '" + clip.name() + "': the mixer cannot play it: " + Mix_GetError());
  }
  return d.chunk;
}

void FreeChunk(AudioClip::Data& d) {
  if (d.chunk) Mixer().FreeChunk(d.chunk);
  d.chunk = nullptr;
}

}  // namespace

// ---- AudioClip ----

AudioClip::AudioClip(Key, std::string name, float length, std::unique_ptr<Data> data)
    : name_(std::move(name)), length_(length), data_(std::move(data)) {
  State().clips.insert(data_.get());
}

AudioClip::~AudioClip() {
  State().clips.erase(data_.get());
  if (State().isOpen) FreeChunk(*data_);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, std::string name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Debug::LogError("AudioClip '" + name + "': no sound file at " + path);
    return nullptr;
  }
  auto data = std::make_unique<Data>();
  data->path = path;
  float length = 0;
  bool ok = false;
  if (RealOutput()) {
    data->chunk = LoadChunk(path);
    if (data->chunk) {
      length = ChunkLength(data->chunk);
      ok = true;
    }
  } else {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
      length = OggVorbisLength(bytes, ok);
    } else {
      SDL_AudioSpec spec;
      Uint8* buf = nullptr;
      Uint32 len = 0;
      SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
      if (rw && SDL_LoadWAV_RW(rw, 0, &spec, &buf, &len)) {
        double frameBytes = double(SDL_AUDIO_BITSIZE(spec.format)) / 8 * spec.channels;
        if (spec.freq > 0 && frameBytes > 0) {
          length = static_cast<float>(len / frameBytes / spec.freq);
          ok = true;
        }
        SDL_FreeWAV(buf);
      }
      if (rw) SDL_RWclose(rw);
    }
  }
  if (!ok) {
    Debug::LogError("AudioClip '" + name + "': cannot read " + path + " as WAV or Ogg Vorbis");
    return nullptr;
  }
  return std::make_shared<AudioClip>(Key{}, std::move(name), length, std::move(data));
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> interleavedStereo,
                                                  int sampleRate) {
  if (sampleRate <= 0) {
    Debug::LogError("AudioClip '" + name + "': sample rate must be positive");
    return nullptr;
  }
  if (interleavedStereo.size() % 2) interleavedStereo.pop_back();  // half a frame cannot sound
  float length = static_cast<float>(double(interleavedStereo.size() / 2) / sampleRate);
  auto data = std::make_unique<Data>();
  data->pcm = std::move(interleavedStereo);
  data->sampleRate = sampleRate;
  return std::make_shared<AudioClip>(Key{}, std::move(name), length, std::move(data));
}

std::shared_ptr<AudioClip> AudioClip::OnDemand(std::string name, float length,
                                               std::function<std::filesystem::path()> makeFile) {
  if (!makeFile || !(length >= 0)) {
    Debug::LogError("AudioClip '" + name + "': an on-demand clip needs a maker and a length");
    return nullptr;
  }
  auto data = std::make_unique<Data>();
  data->isOnDemand = true;
  if (platform_detail::MakeSoundsAhead() && RealOutput()) {
    data->making = std::make_shared<Making>();
    MakeAhead(length, std::move(makeFile), data->making);
  } else {
    data->makeFile = std::move(makeFile);
  }
  return std::make_shared<AudioClip>(Key{}, std::move(name), length, std::move(data));
}

// ---- AudioDevice ----

namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// alsa-lib writes its own errors to the terminal ("ALSA lib pcm.c:2666: Unknown PCM default", eight
// lines on a machine without a sound card) when SDL tries it; they go to the verbose log instead, and
// the player reads our one warning. SDL loads the same library, so its handler is ours.
void AlsaErrorToLog(const char* file, int line, const char* /*function*/, int /*err*/, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
  va_end(args);
  Debug::LogVerbose(std::string("ALSA: ") + text + " (" + (file ? file : "?") + ":" + std::to_string(line) +
                    ")");
}

void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  // Kept loaded for the run: the handler must outlive every use of the library.
  void* lib = SDL_LoadObject("libasound.so.2");
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(lib, "snd_lib_error_set_handler")))
    set(&AlsaErrorToLog);
}
#else
void QuietAlsa() {}
#endif

}  // namespace

bool AudioDevice::Open() {
  auto& s = State();
  if (s.isOpen) return true;
  if (s.isForcedSilent) return false;
  if (!LoadMixer()) {
    Debug::LogWarning(std::string("Audio: the mixer library cannot be loaded (") + SDL_GetError() +
                      "), playing silently");
    return false;
  }
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::LogWarning(std::string("Audio: no sound device (") + SDL_GetError() + "), playing silently");
    return false;
  }
  Mixer().Init(MIX_INIT_OGG);  // without it Ogg files fail to load, which is logged per clip
  if (Mixer().OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, 1024) != 0) {
    Debug::LogWarning(std::string("Audio: cannot open the mixer (") + Mix_GetError() + "), playing silently");
    Mixer().Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  s.isSubsystemUp = true;
  s.isOpen = true;
  s.owners.assign(static_cast<size_t>(Mixer().AllocateChannels(-1)), nullptr);
  return true;
}

void AudioDevice::Close() {
  auto& s = State();
  if (!s.isOpen) return;
  Mixer().HaltChannel(-1);
  for (auto* owner : s.owners)
    if (owner) owner->channel_ = -1;  // they read as stopped from now on
  s.owners.clear();
  for (auto* d : s.clips) {
    FreeChunk(*d);
    d->isUnplayable = false;
  }
  Mixer().CloseAudio();
  Mixer().Quit();
  if (s.isSubsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.isSubsystemUp = false;
  s.isOpen = false;
}

void AudioDevice::SetSilent(bool silent) {
  auto& s = State();
  s.isForcedSilent = silent;
  if (silent && s.isOpen) {
    Mixer().HaltChannel(-1);
    for (auto* owner : s.owners)
      if (owner) owner->channel_ = -1;
    std::fill(s.owners.begin(), s.owners.end(), nullptr);
  }
}

bool AudioDevice::isOpen() { return State().isOpen; }
bool AudioDevice::isSilent() { return !RealOutput(); }

std::vector<PlayedSound> AudioDevice::Played() {
  std::lock_guard lock(State().playedMutex);
  return State().played;
}

std::vector<PlayedSound> AudioDevice::TakePlayed() {
  std::lock_guard lock(State().playedMutex);
  return std::exchange(State().played, {});
}

int AudioDevice::SoundingChannelCount() {
  if (!RealOutput()) return 0;
  int n = 0;
  for (size_t i = 0; i < State().owners.size(); ++i)
    if (Mixer().Playing(static_cast<int>(i)) && !Mixer().Paused(static_cast<int>(i))) ++n;
  return n;
}

void AudioDevice::Record(PlayedSound sound) {
  std::lock_guard lock(State().playedMutex);
  State().played.push_back(std::move(sound));
}

int AudioDevice::AcquireChannel(AudioSource* owner) {
  auto& s = State();
  for (size_t i = 0; i < s.owners.size(); ++i) {
    if (!s.owners[i] && !Mixer().Playing(static_cast<int>(i))) {
      s.owners[i] = owner;
      return static_cast<int>(i);
    }
  }
  // Every channel is taken: grow the mixer rather than cut a sound short.
  size_t first = s.owners.size();
  int grown = Mixer().AllocateChannels(static_cast<int>(std::max<size_t>(8, first * 2)));
  if (grown <= static_cast<int>(first)) return -1;
  s.owners.resize(static_cast<size_t>(grown), nullptr);
  s.owners[first] = owner;
  return static_cast<int>(first);
}

void AudioDevice::ReleaseChannel(int channel, AudioSource* owner) {
  if (!OwnsChannel(channel, owner)) return;
  Mixer().HaltChannel(channel);
  State().owners[static_cast<size_t>(channel)] = nullptr;
}

bool AudioDevice::OwnsChannel(int channel, const AudioSource* owner) {
  auto& s = State();
  return channel >= 0 && static_cast<size_t>(channel) < s.owners.size() &&
         s.owners[static_cast<size_t>(channel)] == owner;
}

// ---- AudioSource ----

AudioSource::~AudioSource() { ReleaseChannel(); }

void AudioSource::Play() {
  if (!clip) {
    Debug::LogError("AudioSource on '" + gameObject().name + "': Play with no clip");
    return;
  }
  if (!isActiveAndEnabled()) {
    // It would never be told to stop: OnDisable has already passed.
    Debug::LogError("AudioSource on '" + gameObject().name + "': cannot play while disabled");
    return;
  }
  ReleaseChannel();
  playing_ = clip;
  isStarted_ = true;
  isPaused_ = false;
  isLooping_ = loop;
  position_ = 0;
  resumedAt_ = Time::unscaledTime;
  AudioDevice::Record({playing_->name(), gameObject().name, Time::unscaledTime, isLooping_});
  if (!RealOutput()) return;
  Mix_Chunk* chunk = ChunkOf(*playing_, *playing_->data_);
  // Still being made: it starts once made (LateUpdate).
  waitsForClip_ = !chunk && playing_->data_->making;
  if (!chunk) return;  // logged (or being made); this Play keeps silent time meanwhile
  StartChannel(chunk);
}

void AudioSource::StartChannel(Mix_Chunk* chunk) {
  int ch = AudioDevice::AcquireChannel(this);
  if (ch < 0) {
    Debug::LogError("AudioSource on '" + gameObject().name + "': no free mixer channel");
    return;
  }
  channel_ = ch;
  appliedVolume_ = -1;
  ApplyVolume();
  if (Mixer().PlayChannelTimed(ch, chunk, isLooping_ ? -1 : 0, -1) < 0) {
    Debug::LogError("AudioSource on '" + gameObject().name + "': " + Mix_GetError());
    ReleaseChannel();
  }
}

void AudioSource::Stop() {
  ReleaseChannel();
  waitsForClip_ = false;
  isStarted_ = false;
  isPaused_ = false;
  position_ = 0;
  playing_.reset();
}

void AudioSource::Pause() {
  if (!isPlaying()) return;
  position_ = Elapsed();
  isPaused_ = true;
  if (AudioDevice::OwnsChannel(channel_, this)) Mixer().Pause(channel_);
}

void AudioSource::UnPause() {
  if (!isPaused_) return;
  isPaused_ = false;
  resumedAt_ = Time::unscaledTime;
  if (AudioDevice::OwnsChannel(channel_, this)) Mixer().Resume(channel_);
}

double AudioSource::Elapsed() const {
  if (!isStarted_) return 0;
  return isPaused_ ? position_ : position_ + (Time::unscaledTime - resumedAt_);
}

bool AudioSource::ChannelFinished() const {
  return !AudioDevice::OwnsChannel(channel_, this) || !Mixer().Playing(channel_);
}

bool AudioSource::isPlaying() const {
  if (!isStarted_ || isPaused_ || !playing_) return false;
  if (channel_ >= 0) return !ChannelFinished();
  // Silent (or the device went away mid-play): the engine's real clock stands in for the mixer.
  double length = playing_->length();
  if (isLooping_) return length > 0;
  return Elapsed() < length;
}

float AudioSource::time() const {
  if (!isPlaying() && !isPaused_) return 0;
  double t = Elapsed();
  double length = playing_->length();
  if (length <= 0) return 0;
  if (isLooping_) return static_cast<float>(std::fmod(t, length));
  return static_cast<float>(std::min(t, length));
}

float AudioSource::outputVolume() const {
  if (mute || !isPlaying()) return 0;
  if (channel_ >= 0) return static_cast<float>(Mixer().Volume(channel_, -1)) / MIX_MAX_VOLUME;
  return std::clamp(volume, 0.f, 1.f);
}

void AudioSource::ApplyVolume() {
  if (!AudioDevice::OwnsChannel(channel_, this)) return;
  int v = mute ? 0 : static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
  if (v != appliedVolume_) Mixer().Volume(channel_, v);
  appliedVolume_ = v;
}

void AudioSource::ReleaseChannel() {
  if (channel_ >= 0) AudioDevice::ReleaseChannel(channel_, this);
  channel_ = -1;
}

void AudioSource::Start() {
  isFirstEnable_ = false;
  if (playOnAwake && clip) Play();
}

void AudioSource::OnEnable() {
  // The first enable waits for Start, so a clip set right after AddComponent is heard.
  if (!isFirstEnable_ && playOnAwake && clip) Play();
}

void AudioSource::LateUpdate() {
  if (waitsForClip_ && playing_ && !StillMaking(*playing_->data_)) {
    // Made after its Play: music starts now from its beginning; a short sound that would come late
    // stays silent.
    waitsForClip_ = false;
    constexpr double kLateSeconds = 0.15;
    if (isStarted_ && !isPaused_ && RealOutput() && (isLooping_ || Elapsed() < kLateSeconds))
      if (Mix_Chunk* chunk = ChunkOf(*playing_, *playing_->data_)) StartChannel(chunk);
  }
  // Volume is applied after the tween phase so a tweened volume is heard in the same update.
  if (channel_ < 0) return;
  if (ChannelFinished()) {
    ReleaseChannel();
    isStarted_ = false;
    playing_.reset();
    return;
  }
  ApplyVolume();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace sw
