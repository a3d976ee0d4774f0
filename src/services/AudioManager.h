#pragma once
// The game's sounds and music under their names. One long-lived controller (`Instance`) owns a
// registry of named players and plays them on request, honouring the player's switches: "Music"
// for music entries, "Sound" for the others, each 1 = off.
//
//   AudioManager::Instance->Play("coin1", AudioPlayType::Clone);
//
// `Instance` restarts the entry's own player; `Clone` plays a copy on a free pooled player so that
// repeats overlap (when every pooled player is busy, the sound is dropped).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/GameObject.h"

namespace sw {

enum class AudioPlayType { Instance = 0, Clone = 1 };

// One registry entry.
struct AudioList {
  std::string AudioName;   // unique
  Ref<AudioSource> Audio;  // holds the clip and its settings
  bool IsMusic = false;    // obeys "Music" rather than "Sound"
};

// One spare player of the clone pool.
class AudioClone : public Component {
 public:
  Ref<AudioSource> audioSource;
  bool isInUse = false;
  void Awake() override;   // takes (or adds) the player on its object
  void Update() override;  // busy while its player plays, as seen once per update
};

// The pool of spare players for overlapping one-shot sounds; its size is set when it is built.
class AudioCloneManager : public Component {
 public:
  std::vector<Ref<AudioClone>> audioClone;
  // Adds count pooled players as children (the scene template's pool).
  void CreateClones(int count);
  // Plays a copy of source on the first free pooled player; dropped when none is free.
  void CloneAndPlay(AudioSource* source);
};

class AudioManager : public Component {
 public:
  static inline Ref<AudioManager> Instance;

  std::vector<AudioList> GameAudio;  // in registration order
  Ref<AudioCloneManager> audioCloneManager;

  // Authoring inputs of CreateSound, reset after each registration (IsMusic is kept).
  std::string AudioName;
  std::shared_ptr<AudioClip> audio;
  float volume = 1;
  bool Mute = false;
  bool PlayOnAwake = false;
  bool Loop = false;
  bool IsMusic = false;

  void Awake() override;  // the first one becomes Instance and survives scene changes

  // Plays a registered sound; an unknown name is ignored.
  void Play(const std::string& name, AudioPlayType playType = AudioPlayType::Instance);
  // Stops that entry's player if the name is registered.
  void Stop(const std::string& name);
  // Stops every sound effect but "Click"; music goes on.
  void StopAllSounds();
  // Stops every music entry.
  void StopAllMusics();
  // Fades every music entry out over a second (real time) and pauses it.
  void PauseAllMusics();
  // Restarts every music entry with a one-second fade in (unless "Music" is off).
  void PlayAllMusicsAfterPause();
  // Registers one entry from the authoring inputs and resets them.
  void CreateSound();

  // Registers every recipe of the file (the game's sounds, each rendered when it first sounds);
  // false when the file cannot be used.
  bool CreateGameSounds(const std::filesystem::path& recipes);
  // The game's audio controller as the first scene holds it: every game sound and a pool of
  // cloneCount players; returns the existing Instance when there is one.
  static AudioManager* CreateGameAudio(int cloneCount = 8);

  const AudioList* Find(const std::string& name) const;  // the first entry with that name
};

}  // namespace sw
