#pragma once
// The game's sounds, made from recipes (assets/sounds/sounds.json) rather than recorded files.
//
// A recipe is a list of notes, each an oscillator (sine, triangle, soft square, saw, FM bell or
// filtered noise) with a pitch glide, an attack-decay-release envelope and a stereo position, or a
// song: chords by the bar, with bass, arpeggio, pad, melody and shaker tracks. The mix gets an
// optional echo and is scaled so its loudest sample sits at the recipe's peak (below full scale, so
// nothing clips). Looping sounds are rendered circularly: tails that run past the end come back in
// at the start, so the loop point is seamless.
//
// Rendering all of them takes a good part of a second, so the game never does it up front: its clips
// know their length from the recipe alone (silent runs need nothing more) and are rendered the first
// time they sound, into WAV files in a cache folder named by the recipe's content hash, which later
// runs read back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace sw {

struct SoundRecipe {
  std::string name;
  bool music = false;  // obeys the music switch rather than the sound switch
  bool loop = false;
  float volume = 1;   // player volume
  float peak = 0.8f;  // loudest sample of the render, as a fraction of full scale
  float length = 0;   // seconds; 0 = until the last note ends
  struct Note {
    float at = 0, length = 0.1f;
    std::string wave = "sine";
    float freq = 440, to = 0;  // Hz; `to` > 0 glides there over the note
    float gain = 1, attack = 0.005f, decay = 0, release = 0.02f, pan = 0;
    float q = 1;  // noise: filter resonance
  };
  std::vector<Note> notes;
  struct Echo {
    float delay = 0, feedback = 0, mix = 0;
  } echo;
};

class SoundSynth {
 public:
  static constexpr int kSampleRate = 44100;

  // Every recipe of the file, in order; nullopt (error logged) when it cannot be read or parsed.
  static std::optional<std::vector<SoundRecipe>> LoadRecipes(const std::filesystem::path& file);
  // Interleaved 16-bit stereo samples of one recipe at kSampleRate.
  static std::vector<int16_t> Render(const SoundRecipe& recipe);
  // Stereo frames Render gives, worked out without rendering.
  static size_t FrameCount(const SoundRecipe& recipe);
  // A playable clip of the recipe (named after it), rendered now.
  static std::shared_ptr<AudioClip> MakeClip(const SoundRecipe& recipe);
  // A clip of the recipe that is rendered (or read from cacheDir) only when it first sounds; the
  // folder is asked of cacheDir at that moment.
  static std::shared_ptr<AudioClip> MakeCachedClip(const SoundRecipe& recipe,
                                                   std::function<std::filesystem::path()> cacheDir);
  // Hex digest of everything that shapes the render (the recipe and the synth's revision).
  static std::string ContentHash(const SoundRecipe& recipe);
  // The recipe's WAV file in cacheDir, rendered and written there first when missing or damaged;
  // empty (logged) when it cannot be written. Older renders of the same sound are removed.
  static std::filesystem::path CachedFile(const SoundRecipe& recipe, const std::filesystem::path& cacheDir);
  // Writes samples as a 16-bit stereo WAV file (all or nothing); false (logged) on failure.
  static bool WriteWav(const std::filesystem::path& file, const std::vector<int16_t>& samples);
  // Frequency of a note name such as "A4", "C#5", "Bb3"; 0 when it is not one.
  static float NoteFrequency(const std::string& note);
  // The recipes file shipped with the game.
  static std::filesystem::path DefaultRecipesFile();
};

}  // namespace sw
