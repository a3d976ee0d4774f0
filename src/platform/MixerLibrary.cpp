#include "platform/MixerLibrary.h"

#include <SDL.h>

#include <type_traits>

namespace sw::platform_detail {

MixerApi& Mixer() {
  static MixerApi api;
  return api;
}

// SDL_mixer and the decoders it brings (MIDI synthesis, MP3, FLAC, tracker modules...) are loaded
// when a sound device is opened, so silent and headless runs never load them.
bool LoadMixer() {
  MixerApi& m = Mixer();
  if (m.lib) return true;
  void* lib = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
  if (!lib) return false;
  bool ok = true;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(lib, name));
    ok = ok && fn;
  };
  bind(m.Init, "Mix_Init");
  bind(m.OpenAudio, "Mix_OpenAudio");
  bind(m.Quit, "Mix_Quit");
  bind(m.CloseAudio, "Mix_CloseAudio");
  bind(m.AllocateChannels, "Mix_AllocateChannels");
  bind(m.HaltChannel, "Mix_HaltChannel");
  bind(m.QuerySpec, "Mix_QuerySpec");
  bind(m.LoadWAV_RW, "Mix_LoadWAV_RW");
  bind(m.FreeChunk, "Mix_FreeChunk");
  bind(m.Playing, "Mix_Playing");
  bind(m.Paused, "Mix_Paused");
  bind(m.Pause, "Mix_Pause");
  bind(m.Resume, "Mix_Resume");
  bind(m.Volume, "Mix_Volume");
  bind(m.PlayChannelTimed, "Mix_PlayChannelTimed");
  if (!ok) {
    SDL_UnloadObject(lib);
    m = {};
    return false;
  }
  m.lib = lib;  // kept for the rest of the run: chunks and channels may outlive a Close
  return true;
}

}  // namespace sw::platform_detail
