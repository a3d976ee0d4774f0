// The web build has no libraries to load: the mixer (WAV and Ogg only) is linked into the page.
#include "platform/MixerLibrary.h"

namespace sw::platform_detail {

MixerApi& Mixer() {
  static MixerApi api;
  return api;
}

bool LoadMixer() {
  MixerApi& m = Mixer();
  if (m.lib) return true;
  m.Init = &Mix_Init;
  m.OpenAudio = &Mix_OpenAudio;
  m.Quit = &Mix_Quit;
  m.CloseAudio = &Mix_CloseAudio;
  m.AllocateChannels = &Mix_AllocateChannels;
  m.HaltChannel = &Mix_HaltChannel;
  m.QuerySpec = &Mix_QuerySpec;
  m.LoadWAV_RW = &Mix_LoadWAV_RW;
  m.FreeChunk = &Mix_FreeChunk;
  m.Playing = &Mix_Playing;
  m.Paused = &Mix_Paused;
  m.Pause = &Mix_Pause;
  m.Resume = &Mix_Resume;
  m.Volume = &Mix_Volume;
  m.PlayChannelTimed = &Mix_PlayChannelTimed;
  m.lib = &m;  // marks the table filled
  return true;
}

}  // namespace sw::platform_detail
