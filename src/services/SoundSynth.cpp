/*
 * Turns JSON recipes into 16-bit stereo sound. LoadRecipes reads the notes and unfolds songs into
 * more of them, so rendering knows only plain notes. Render adds each note into two float buffers,
 * then applies echo, end fade and peak scaling, in that order. FrameCount fixes the buffer size
 * and also serves as the clip's length and the cached file's expected size, so these must stay in
 * agreement. The output depends on the recipe alone, noise included, which is what lets a file
 * named by the recipe's hash stand in for a new render.
 */
#include "services/SoundSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>

#include "platform/AssetRoot.h"
#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"

namespace sw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ---- Reading recipes ---------------------------------------------------------------------------

float Num(const Json& j, const char* key, float fallback) {
  // A value of the wrong type counts as missing and gives the fallback.
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}
std::string Str(const Json& j, const char* key, const std::string& fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A pitch given as Hz or as a note name.
float Pitch(const Json& j, const char* key, float fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (it->is_number()) return it->get<float>();
  // A string that is not a note name gives 0 rather than the fallback, so LoadRecipes can reject
  // the recipe.
  if (it->is_string()) return SoundSynth::NoteFrequency(it->get<std::string>());
  return fallback;
}

SoundRecipe::Note ReadNote(const Json& j, const SoundRecipe::Note& base) {
  // Fields the JSON leaves out keep the value from base.
  SoundRecipe::Note n = base;
  n.at = Num(j, "at", n.at);
  n.length = Num(j, "length", n.length);
  n.wave = Str(j, "wave", n.wave);
  n.freq = Pitch(j, "freq", n.freq);
  n.to = Pitch(j, "to", n.to);
  n.gain = Num(j, "gain", n.gain);
  n.attack = Num(j, "attack", n.attack);
  n.decay = Num(j, "decay", n.decay);
  n.release = Num(j, "release", n.release);
  n.pan = Num(j, "pan", n.pan);
  n.q = Num(j, "q", n.q);
  return n;
}

// Semitones of a chord's tones above its root, and the root's note number within the octave.
struct Chord {
  int root = 0;  // 0 = C
  int tones[4] = {0, 4, 7, 12};
};
std::optional<Chord> ParseChord(const std::string& name) {
  static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (name.empty() || name[0] < 'A' || name[0] > 'G') return std::nullopt;
  Chord c;
  c.root = kLetters[name[0] - 'A'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#') c.root += 1, ++i;
  // A flat adds 11 rather than taking 1 away, so the root stays positive for the remainder below:
  // "Bb" is 11 + 11 = 22, which becomes 10.
  if (i < name.size() && name[i] == 'b') c.root += 11, ++i;
  c.root %= 12;
  // What follows the root picks the second tone: none for major, "m" for minor, "sus" for a
  // fourth. Thus "F#m" has root 6 and tones 0, 3, 7, 12, while "C7" is refused.
  std::string rest = name.substr(i);
  if (rest == "m")
    c.tones[1] = 3;
  else if (rest == "sus")
    c.tones[1] = 5;
  else if (!rest.empty())
    return std::nullopt;
  return c;
}
// Note 69 is 440 Hz and every 12 steps double it, so 81 gives 880 Hz.
float MidiFrequency(float midi) { return 440.f * std::pow(2.f, (midi - 69.f) / 12.f); }

// Turns a song (chords by the bar and tracks over them) into plain notes.
bool ExpandSong(const Json& song, SoundRecipe& out) {
  // Times are in seconds from here on: at 100 bpm a beat is 0.6 s and a bar of four is 2.4 s. The
  // lower bound of 1 keeps a zero tempo from dividing by zero.
  float beat = 60.f / std::max(1.f, Num(song, "bpm", 100));
  int beatsPerBar = static_cast<int>(Num(song, "beatsPerBar", 4));
  float bar = beat * beatsPerBar;
  std::vector<Chord> chords;
  std::istringstream names(Str(song, "chords", ""));
  for (std::string name; names >> name;) {
    auto c = ParseChord(name);
    if (!c) {
      Debug::LogError("sound recipe '" + out.name + "': unknown chord " + name);
      return false;
    }
    chords.push_back(*c);
  }
  if (chords.empty()) return false;
  // A length given in the recipe wins; otherwise four such bars make 9.6 s.
  if (out.length <= 0) out.length = bar * chords.size();
  auto tracks = song.find("tracks");
  if (tracks == song.end() || !tracks->is_array()) return true;
  for (const Json& t : *tracks) {
    // The track's own fields serve as the template for its notes: wave, gain and envelope carry
    // over, while the branches below overwrite the timing and, except for the shaker, the pitch.
    SoundRecipe::Note base = ReadNote(t, {});
    std::string kind = Str(t, "kind", "");
    int octave = static_cast<int>(Num(t, "octave", 4));
    float step = Num(t, "stepBeats", 1) * beat;
    float noteLength = Num(t, "lengthBeats", Num(t, "stepBeats", 1)) * beat;
    auto tone = [&](const Chord& c, int index) {
      int i = ((index % 4) + 4) % 4;
      // Indices past 3 climb by octaves through the same four tones. For a C chord in octave 4,
      // index 5 is tone 1 one octave up: 60 + 4 + 12 = 76, an E5. Indices 3 and 4 both give 72,
      // since the fourth tone is already the octave.
      return MidiFrequency(12.f * (octave + 1) + c.root + c.tones[i] + 12.f * (index / 4));
    };
    std::vector<int> pattern;
    // An entry that is not an integer becomes -1, a rest, so the later entries keep their places.
    if (auto p = t.find("pattern"); p != t.end() && p->is_array())
      for (auto& v : *p) pattern.push_back(v.is_number_integer() ? v.get<int>() : -1);
    if (kind == "pad") {
      // Each bar holds the chord's three lowest tones for its full length, spread 0.3 to the left,
      // centre and right of the track's pan.
      for (size_t b = 0; b < chords.size(); ++b)
        for (int i = 0; i < 3; ++i) {
          auto n = base;
          n.at = b * bar;
          n.length = bar;
          n.freq = tone(chords[b], i);
          n.pan = base.pan + (i - 1) * 0.3f;
          out.notes.push_back(n);
        }
    } else if (kind == "arp" || kind == "bass") {
      if (pattern.empty()) continue;
      // With four beats to the bar and half-beat steps this gives 8 steps. The pattern is indexed
      // within the bar, so one of three entries runs 0 1 2 0 1 2 0 1 and starts over at the next
      // bar.
      int steps = static_cast<int>(std::lround(bar / step));
      for (size_t b = 0; b < chords.size(); ++b)
        for (int s = 0; s < steps; ++s) {
          int index = pattern[s % pattern.size()];
          if (index < 0) continue;
          auto n = base;
          n.at = b * bar + s * step;
          n.length = noteLength;
          n.freq = tone(chords[b], index);
          out.notes.push_back(n);
        }
    } else if (kind == "shaker") {
      if (pattern.empty()) continue;
      int steps = static_cast<int>(std::lround(bar / step));
      for (size_t b = 0; b < chords.size(); ++b)
        for (int s = 0; s < steps; ++s) {
          int level = pattern[s % pattern.size()];
          if (level <= 0) continue;
          auto n = base;
          n.at = b * bar + s * step;
          n.length = noteLength;
          // Pattern values are loudness here, not chord tones: 2 is the track's full gain, 1 is
          // half, and 0 or less is silent.
          n.gain = base.gain * level / 2.f;
          out.notes.push_back(n);
        }
    } else if (kind == "melody") {
      // "E5:1 G5:0.5 r:0.5 ..." in beats, played once from the start.
      std::istringstream tokens(Str(t, "notes", ""));
      float at = 0;
      for (std::string tok; tokens >> tok;) {
        auto colon = tok.find(':');
        std::string pitch = tok.substr(0, colon);
        // A token without a colon lasts one beat; tok.substr above then takes the whole token, as
        // npos means up to the end.
        float beats = colon == std::string::npos ? 1.f : std::strtof(tok.c_str() + colon + 1, nullptr);
        if (pitch != "r") {
          float f = SoundSynth::NoteFrequency(pitch);
          if (f <= 0) {
            Debug::LogError("sound recipe '" + out.name + "': unknown note " + pitch);
            return false;
          }
          auto n = base;
          n.at = at * beat;
          // The note sounds for only part of its slot, while the next one starts after the full
          // slot: one beat at 100 bpm takes 0.6 s, of which 0.54 s sound at the default 0.9.
          n.length = beats * beat * Num(t, "legato", 0.9f);
          n.freq = f;
          out.notes.push_back(n);
        }
        at += beats;
      }
    } else {
      Debug::LogError("sound recipe '" + out.name + "': unknown track kind '" + kind + "'");
      return false;
    }
  }
  return true;
}

// ---- Rendering ---------------------------------------------------------------------------------

struct Noise {
  // Must not be zero: shifts and exclusive-ors would then give zero for ever.
  uint32_t state;
  float Next() {  // uniform in [-1, 1]
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.f - 1.f;
  }
};

// Sum of harmonics below the Nyquist limit, so high notes do not alias into hiss.
float Harmonics(float phase, float freq, bool oddOnly) {
  float sum = 0;
  for (int k = 1; k <= 9; k += oddOnly ? 2 : 1) {
    // The limit is 19845 Hz, so a 5000 Hz saw keeps harmonics 1 to 3 and drops the fourth at 20000
    // Hz.
    if (freq * k > SoundSynth::kSampleRate * 0.45f) break;
    sum += std::sin(phase * k) / k;
  }
  return sum * (oddOnly ? 0.8f : 0.6f);
}

// Adds one note to what the buffers already hold, so notes mix in any number and may overlap. Both
// buffers must have the same length.
void RenderNote(const SoundRecipe::Note& n, std::vector<float>& left, std::vector<float>& right, bool loop,
                uint32_t seed) {
  const float rate = SoundSynth::kSampleRate;
  const size_t total = left.size();
  const size_t start = static_cast<size_t>(std::max(0.f, n.at) * rate);
  const size_t count = static_cast<size_t>(std::max(0.f, n.length) * rate);
  if (count == 0 || total == 0) return;
  // Maps pan to an angle from 0 to a quarter turn. The squares of the two gains always add up to
  // 2, so loudness holds across the stereo field: centre gives 1 and 1, hard left about 1.41 and
  // 0.
  const float panAngle = (std::clamp(n.pan, -1.f, 1.f) + 1) * kPi / 4;
  const float gl = std::cos(panAngle) * std::numbers::sqrt2_v<float>;
  const float gr = std::sin(panAngle) * std::numbers::sqrt2_v<float>;
  // The glide is even in pitch, not in Hz: from 440 to 880 the midpoint is about 622 Hz. Without a
  // target the factor stays 1.
  const float glide = n.to > 0 && n.freq > 0 ? std::log(n.to / n.freq) : 0;
  // Setting the lowest bit keeps the generator's state from being zero.
  Noise noise{seed | 1};
  float phase = 0, modPhase = 0;
  float low = 0, band = 0;  // state-variable filter of the noise
  for (size_t k = 0; k < count; ++k) {
    float t = k / rate;
    float freq = n.freq * std::exp(glide * t / n.length);
    float step = 2 * kPi * freq / rate;
    float v = 0;
    if (n.wave == "sine") {
      v = std::sin(phase);
    } else if (n.wave == "triangle") {
      // The position within the cycle, 0 to 1; the wave starts at 1, falls to -1 halfway and rises
      // again.
      float x = std::fmod(phase / (2 * kPi), 1.f);
      v = 4 * std::abs(x - 0.5f) - 1;
    } else if (n.wave == "square") {
      v = Harmonics(phase, freq, true);
    } else if (n.wave == "saw") {
      v = Harmonics(phase, freq, false);
    } else if (n.wave == "bell") {
      // FM with a fading index: bright strike, pure tail.
      float index = 2.4f * std::exp(-t * 7);
      v = std::sin(phase + index * std::sin(modPhase));
      modPhase += step * 3.5f;
    } else if (n.wave == "noise") {
      // The coefficient sets the filter's centre. It reaches its cap of 1 at a sixth of the sample
      // rate, 7350 Hz, so higher noise pitches sound the same.
      float f = std::min(2 * std::sin(kPi * std::min(freq, rate * 0.2f) / rate), 1.f);
      float damp = 1.f / std::max(0.5f, n.q);
      float high = noise.Next() - low - damp * band;
      band += f * high;
      low += f * band;
      // The band output peaks higher as damping falls, so multiplying by the damping evens out the
      // level between resonant and flat settings.
      v = band * std::min(1.5f, damp);
    }
    // Phase is summed step by step instead of computed from t, so the wave stays continuous while
    // the frequency glides.
    phase += step;
    // Taking off 64 whole turns changes no sine or harmonic, but keeps the float small enough to
    // stay precise through long notes.
    if (phase > 2 * kPi * 64) phase -= 2 * kPi * 64;
    if (modPhase > 2 * kPi * 64) modPhase -= 2 * kPi * 64;
    float env = n.attack > 0 ? std::min(1.f, t / n.attack) : 1.f;
    // Decay is a rate per second: at 5 the level is down to about 0.37 after 0.2 s. Release is a
    // straight line to zero inside the note's length, not a tail after it.
    if (n.decay > 0) env *= std::exp(-t * n.decay);
    float left_t = n.length - t;
    if (n.release > 0 && left_t < n.release) env *= std::max(0.f, left_t / n.release);
    float s = v * env * n.gain;
    size_t i = start + k;
    // Past the end of the buffer a loop carries on at its start, while a sound played once is cut
    // there.
    if (i >= total) {
      if (!loop) break;
      i %= total;
    }
    left[i] += s * gl;
    right[i] += s * gr;
  }
}

void ApplyEcho(const SoundRecipe::Echo& echo, std::vector<float>& ch, bool loop) {
  size_t d = static_cast<size_t>(echo.delay * SoundSynth::kSampleRate);
  // A delay as long as the sound or longer leaves no room for a repeat, so the echo is dropped.
  if (d == 0 || echo.mix <= 0 || d >= ch.size()) return;
  const size_t n = ch.size();
  std::vector<float> wet(n, 0.f);
  // A loop's echo wraps round; a few passes settle the circular feedback.
  int passes = loop ? 4 : 1;
  for (int p = 0; p < passes; ++p)
    for (size_t i = 0; i < n; ++i) {
      if (!loop && i < d) continue;
      size_t j = (i + n - d) % n;
      // Reading wet at the earlier position feeds repeats back into themselves: with mix 0.4 and
      // feedback 0.5 they come at 0.4, 0.2, 0.1 and so on. The channel must stay dry until this
      // loop is done, hence the separate buffer.
      wet[i] = ch[j] + echo.feedback * wet[j];
    }
  for (size_t i = 0; i < n; ++i) ch[i] += echo.mix * wet[i];
}

// Written out here because std::hash may differ between libraries, and the noise seeded from the
// name must come out the same everywhere.
uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

float SoundSynth::NoteFrequency(const std::string& note) {
  static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};
  if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return 0;
  // Semitones above C, with the octave number changing at C: "A4" is 9 + 60 = 69, so 440 Hz, and
  // "Bb3" is 10 + 48 = 58, about 233 Hz.
  int semis = kLetters[note[0] - 'A'];
  size_t i = 1;
  if (note[i] == '#')
    semis += 1, ++i;
  else if (note[i] == 'b')
    semis -= 1, ++i;
  // Exactly one digit must end the name, which limits octaves to 0 to 9 and turns away "C#" and
  // "A10".
  if (i >= note.size() || !std::isdigit(static_cast<unsigned char>(note[i])) || i + 1 != note.size())
    return 0;
  int octave = note[i] - '0';
  return MidiFrequency(12.f * (octave + 1) + semis);
}

// A file that cannot be used as a whole gives nullopt, whereas a faulty recipe is logged and left
// out, so the result can be shorter than the table or empty.
std::optional<std::vector<SoundRecipe>> SoundSynth::LoadRecipes(const std::filesystem::path& file) {
  std::string error;
  auto parsed = ReadJsonFile(file, &error);
  if (!parsed) {
    Debug::LogError("sound recipes: " + error);
    return std::nullopt;
  }
  const Json& root = *parsed;
  if (!root.is_object() || !root.contains("sounds") || !root["sounds"].is_array()) {
    Debug::LogError("sound recipes: " + file.string() + " is not a recipe table");
    return std::nullopt;
  }
  std::vector<SoundRecipe> out;
  for (const Json& s : root["sounds"]) {
    if (!s.is_object()) continue;
    SoundRecipe r;
    r.name = Str(s, "name", "");
    if (r.name.empty()) {
      Debug::LogError("sound recipes: a recipe without a name is skipped");
      continue;
    }
    r.music = s.value("music", false);
    r.loop = s.value("loop", false);
    r.volume = Num(s, "volume", 1);
    // The bounds keep the scaled render audible and below full scale; those on feedback below make
    // each repeat weaker than the last.
    r.peak = std::clamp(Num(s, "peak", 0.8f), 0.05f, 0.98f);
    r.length = Num(s, "length", 0);
    if (auto e = s.find("echo"); e != s.end() && e->is_object())
      r.echo = {Num(*e, "delay", 0), std::clamp(Num(*e, "feedback", 0), 0.f, 0.9f), Num(*e, "mix", 0)};
    bool ok = true;
    if (auto notes = s.find("notes"); notes != s.end() && notes->is_array())
      for (const Json& n : *notes) {
        auto note = ReadNote(n, {});
        // A note with no "freq" has the default 440 Hz, so this catches misspelt names and values
        // of zero or less. One such note drops the whole recipe.
        if (note.freq <= 0 && note.wave != "noise") {
          Debug::LogError("sound recipe '" + r.name + "': a note without a pitch");
          ok = false;
        }
        r.notes.push_back(note);
      }
    // The song's notes join those listed directly, so a recipe may have both. After a bad note the
    // song is not expanded at all.
    if (auto song = s.find("song"); song != s.end() && song->is_object()) ok = ok && ExpandSong(*song, r);
    if (!ok || r.notes.empty()) {
      Debug::LogError("sound recipe '" + r.name + "' is skipped");
      continue;
    }
    out.push_back(std::move(r));
  }
  return out;
}

size_t SoundSynth::FrameCount(const SoundRecipe& recipe) {
  float length = recipe.length;
  if (length <= 0)
    for (auto& n : recipe.notes) length = std::max(length, n.at + n.length);
  if (!recipe.loop && recipe.echo.delay > 0 && recipe.echo.mix > 0) {
    // Room for the echo to die away (to a thousandth).
    float fb = std::max(recipe.echo.feedback, 0.05f);
    // Counts the repeats until feedback has shrunk the echo to 0.001: at 0.5 that is about 10, so
    // a 0.1 s delay adds some 1.1 s. No more than 2 s are added. Loops get none, as their echo
    // wraps round.
    length += std::min(2.f, recipe.echo.delay * (1 + std::log(0.001f) / std::log(fb)));
  }
  return static_cast<size_t>(std::max(0.f, length) * kSampleRate);
}

std::vector<int16_t> SoundSynth::Render(const SoundRecipe& recipe) {
  size_t frames = FrameCount(recipe);
  std::vector<float> left(frames, 0.f), right(frames, 0.f);
  uint32_t seed = Hash(recipe.name);
  // Each note gets a seed of its own, so two equal noise notes do not sound identical, yet the
  // sequence repeats on every render.
  for (auto& n : recipe.notes) RenderNote(n, left, right, recipe.loop, seed += 0x9e3779b9u);
  ApplyEcho(recipe.echo, left, recipe.loop);
  ApplyEcho(recipe.echo, right, recipe.loop);
  if (!recipe.loop) {  // a last few milliseconds of fade so the end never clicks
    // 220 frames, 5 ms. The fade comes before the peak is measured, so the scaling sees the final
    // shape.
    size_t fade = std::min<size_t>(frames, kSampleRate / 200);
    for (size_t i = 0; i < fade; ++i) {
      float g = float(i) / fade;
      left[frames - 1 - i] *= g;
      right[frames - 1 - i] *= g;
    }
  }
  float loudest = 0;
  for (size_t i = 0; i < frames; ++i) loudest = std::max({loudest, std::abs(left[i]), std::abs(right[i])});
  // Both channels share one scale, which keeps the stereo balance; a silent render stays silent
  // instead of dividing by zero. With peak 0.8 the loudest sample becomes 26214.
  float scale = loudest > 0 ? recipe.peak / loudest : 0;
  std::vector<int16_t> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    out[2 * i] = static_cast<int16_t>(std::lround(std::clamp(left[i] * scale, -1.f, 1.f) * 32767));
    out[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(right[i] * scale, -1.f, 1.f) * 32767));
  }
  return out;
}

std::shared_ptr<AudioClip> SoundSynth::MakeClip(const SoundRecipe& recipe) {
  return AudioClip::FromSamples(recipe.name, Render(recipe), kSampleRate);
}

std::shared_ptr<AudioClip> SoundSynth::MakeCachedClip(const SoundRecipe& recipe,
                                                      std::function<std::filesystem::path()> cacheDir) {
  // Must come from FrameCount, so the length announced now equals that of the file rendered later.
  float length = static_cast<float>(double(FrameCount(recipe)) / kSampleRate);
  // The recipe is captured by value, as the function may run long after the caller's copy is gone.
  return AudioClip::OnDemand(recipe.name, length, [recipe, cacheDir = std::move(cacheDir)] {
    return CachedFile(recipe, cacheDir());
  });
}

std::string SoundSynth::ContentHash(const SoundRecipe& r) {
  // Bump when the synth itself changes what it renders, so older cached renders are not used.
  constexpr int kSynthRevision = 1;
  // The name belongs in the hash because it seeds the noise. The volume and music fields are left
  // out, since Render does not read them and changing them needs no new file. A new field that
  // alters the sound must be added here.
  std::string text = "rev " + std::to_string(kSynthRevision) + "\n" + r.name + "\n";
  auto num = [&text](float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a ", double(v));  // exact, so any change of a value shows
    text += buf;
  };
  text += r.loop ? "loop " : "once ";
  for (float v : {r.peak, r.length, r.echo.delay, r.echo.feedback, r.echo.mix}) num(v);
  for (auto& n : r.notes) {
    text += "\n" + n.wave + " ";
    for (float v : {n.at, n.length, n.freq, n.to, n.gain, n.attack, n.decay, n.release, n.pan, n.q}) num(v);
  }
  uint64_t h = 14695981039346656037ull;  // FNV-1a: a cache key, not a guard against tampering
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

namespace {

// The sound's name as it may appear in a file name.
std::string FileStem(const std::string& name) {
  std::string out;
  // Path separators and dots become dashes too, so "a/b.c" gives "a-b-c". The cast is needed
  // because isalnum is undefined for negative char values.
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '-';
  return out.substr(0, 64);
}

// Builds a 44-byte header followed by the samples. Numbers are written byte by byte, lowest first,
// as WAV requires, whatever the machine's own byte order.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples) {
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out(44 + size_t(bytes));
  auto u32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto u16 = [&](size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(&out[0], "RIFF", 4);
  // The RIFF size counts what follows its own field: the whole file less 8 bytes.
  u32(4, 36 + bytes);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  u32(16, 16);
  u16(20, 1);  // PCM
  u16(22, 2);
  u32(24, SoundSynth::kSampleRate);
  // Bytes per second: two channels of two bytes make 4 per frame, the value written next.
  u32(28, SoundSynth::kSampleRate * 4);
  u16(32, 4);
  u16(34, 16);
  std::memcpy(&out[36], "data", 4);
  u32(40, bytes);
  for (size_t i = 0; i < samples.size(); ++i) u16(44 + 2 * i, static_cast<uint16_t>(samples[i]));
  return out;
}

}  // namespace

std::filesystem::path SoundSynth::CachedFile(const SoundRecipe& recipe,
                                             const std::filesystem::path& cacheDir) {
  namespace fs = std::filesystem;
  const std::string stem = FileStem(recipe.name);
  const fs::path file = cacheDir / (stem + "-" + ContentHash(recipe) + ".wav");
  std::error_code ec;
  // A render of the expected size is taken as it stands; a short or long one (an interrupted copy,
  // a stray file) is made again.
  const uintmax_t expected = 44 + uintmax_t(FrameCount(recipe)) * 4;
  if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == expected && !ec) return file;
  std::string error;
  // Written before the clean-up below, so a failed write leaves the older renders in place.
  if (!Files::WriteAtomic(file, WavBytes(Render(recipe)), &error)) {
    Debug::LogError("sound '" + recipe.name + "' cannot be cached: " + error);
    return {};
  }
  // Renders of earlier recipes of this sound are of no further use.
  for (auto it = fs::directory_iterator(cacheDir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::string other = it->path().filename().string();
    // The 21 characters are the dash, 16 hash digits and ".wav". Comparing the exact length spares
    // sounds whose names merely begin alike: cleaning up for "win" leaves "win-big-" files alone.
    if (it->path() != file && other.size() == stem.size() + 21 && other.starts_with(stem + "-") &&
        other.ends_with(".wav"))
      fs::remove(it->path(), ec);
  }
  return file;
}

bool SoundSynth::WriteWav(const std::filesystem::path& file, const std::vector<int16_t>& samples) {
  std::string error;
  if (!Files::WriteAtomic(file, WavBytes(samples), &error)) {
    Debug::LogError("cannot write " + file.string() + ": " + error);
    return false;
  }
  return true;
}

std::filesystem::path SoundSynth::DefaultRecipesFile() { return AssetRoot::Path("sounds/sounds.json"); }

}  // namespace sw
