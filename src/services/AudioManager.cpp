#include "services/AudioManager.h"

#include <exception>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "services/GamePreferences.h"
#include "services/SoundSynth.h"

namespace sw {
namespace {

// Renders of the game's sounds live in the data folder, asked for only when a sound first plays on a
// real device, so a silent run neither renders nor creates anything.
std::filesystem::path SoundCacheFolder() { return DataFolder::Path() / "sounds"; }

bool IsSwitchedOff(bool music) { return (music ? GamePreferences::Music() : GamePreferences::Sound()) == 1; }

}  // namespace

// ---- AudioClone / AudioCloneManager --------------------------------------------------------------

void AudioClone::Awake() {
  if (!audioSource) {
    auto* src = GetComponent<AudioSource>();
    audioSource = src ? src : gameObject().AddComponent<AudioSource>();
  }
}

void AudioClone::Update() { isInUse = audioSource && audioSource->isPlaying(); }

void AudioCloneManager::CreateClones(int count) {
  for (int i = 0; i < count; ++i) {
    auto* go = GameObject::Create("AudioClone" + std::to_string(i), &transform());
    auto* clone = go->AddComponent<AudioClone>();
    clone->Awake();  // the player exists even while the pool is built inactive
    audioClone.push_back(clone);
  }
}

void AudioCloneManager::CloneAndPlay(AudioSource* source) {
  if (!source) return;
  for (auto& ref : audioClone) {
    AudioClone* clone = ref.get();
    if (!clone || clone->isInUse || !clone->audioSource) continue;
    AudioSource* player = clone->audioSource.get();
    // Our players carry clip, mute, start-on-creation, loop and volume; the rest of an engine
    // player's settings (mixer group, pitch, pan, effects) do not exist here.
    player->clip = source->clip;
    player->mute = source->mute;
    player->playOnAwake = source->playOnAwake;
    player->loop = source->loop;
    player->volume = source->volume;
    player->Play();
    return;
  }
  // Every pooled player is busy: the sound is dropped, not queued.
}

// ---- AudioManager -------------------------------------------------------------------------------

void AudioManager::Awake() {
  if (!ClaimSingleInstance(this, Instance)) return;
  if (!audioCloneManager) {
    audioCloneManager = GetComponent<AudioCloneManager>();
    if (!audioCloneManager) audioCloneManager = gameObject().AddComponent<AudioCloneManager>();
  }
}

const AudioList* AudioManager::Find(const std::string& name) const {
  for (auto& e : GameAudio)
    if (e.AudioName == name) return &e;
  return nullptr;
}

void AudioManager::Play(const std::string& name, AudioPlayType playType) {
  const AudioList* entry = Find(name);
  if (!entry || IsSwitchedOff(entry->IsMusic)) return;
  AudioSource* player = entry->Audio.get();
  if (!player) return;
  switch (playType) {
    case AudioPlayType::Instance:
      player->Play();
      break;
    case AudioPlayType::Clone:
      if (audioCloneManager) audioCloneManager->CloneAndPlay(player);
      break;
    default:
      break;
  }
}

void AudioManager::Stop(const std::string& name) {
  if (const AudioList* entry = Find(name))
    if (auto* player = entry->Audio.get()) player->Stop();
}

void AudioManager::StopAllSounds() {
  try {
    for (auto& e : GameAudio) {
      if (e.IsMusic || e.AudioName == "Click") continue;
      if (!e.Audio) throw std::runtime_error("the player of \"" + e.AudioName + "\" has been destroyed");
      e.Audio->Stop();
    }
  } catch (const std::exception& e) {
    Debug::LogError(e.what());
  }
}

void AudioManager::StopAllMusics() {
  for (auto& e : GameAudio)
    if (e.IsMusic)
      if (auto* player = e.Audio.get()) player->Stop();
}

void AudioManager::PauseAllMusics() {
  for (auto& e : GameAudio) {
    if (!e.IsMusic || !e.Audio) continue;
    AudioSource* player = e.Audio.get();
    Tween::Kill(player);
    // Real time: the game is usually paused (time scale 0) when the music fades.
    Tween::Float(
        player, [player] { return player->volume; }, [player](float v) { player->volume = v; }, 0, 1)
        .SetEase(Ease::Linear)
        .SetUpdate(true)
        .OnComplete([player] { player->Pause(); });
  }
}

void AudioManager::PlayAllMusicsAfterPause() {
  // A player who switched the music off keeps it off after a pause.
  if (GamePreferences::Music() == 1) return;
  for (auto& e : GameAudio) {
    if (!e.IsMusic || !e.Audio) continue;
    AudioSource* player = e.Audio.get();
    Tween::Kill(player);  // a fade-out still running would pause it again
    player->volume = 0;
    player->Play();
    Tween::Float(
        player, [player] { return player->volume; }, [player](float v) { player->volume = v; }, 1, 1)
        .SetEase(Ease::Linear)
        .SetUpdate(true);
  }
}

void AudioManager::CreateSound() {
  if (AudioName.empty() || !audio) {
    Debug::LogError("Audio Name Or Audio Clip is empty.");
    return;
  }
  if (Find(AudioName)) {
    Debug::LogError(
        "A sound is already exists with same name. Please remove old or add again with some different name.");
    return;
  }
  auto* go = GameObject::Create(AudioName, &transform());
  auto* player = go->AddComponent<AudioSource>();
  player->clip = audio;
  player->volume = volume;
  player->mute = Mute;
  player->playOnAwake = PlayOnAwake;
  player->loop = Loop;
  GameAudio.push_back({AudioName, player, IsMusic});
  Debug::LogVerbose("Sound added with name " + AudioName);
  AudioName.clear();
  audio.reset();
  Mute = false;
  PlayOnAwake = false;
  volume = 1;
  Loop = false;
}

bool AudioManager::CreateGameSounds(const std::filesystem::path& recipes) {
  auto list = SoundSynth::LoadRecipes(recipes);
  if (!list) return false;
  for (auto& r : *list) {
    AudioName = r.name;
    audio = SoundSynth::MakeCachedClip(r, SoundCacheFolder);
    volume = r.volume;
    Loop = r.loop;
    IsMusic = r.music;
    CreateSound();
  }
  IsMusic = false;
  return true;
}

AudioManager* AudioManager::CreateGameAudio(int cloneCount) {
  if (Instance) return Instance.get();
  auto* go = GameObject::Create("AudioManager");
  auto* manager = go->AddComponent<AudioManager>();
  if (!manager || !manager->IsAlive()) return Instance.get();
  manager->audioCloneManager->CreateClones(cloneCount);
  manager->CreateGameSounds(SoundSynth::DefaultRecipesFile());
  return manager;
}

}  // namespace sw
