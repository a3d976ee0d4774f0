#pragma once
// Internal to the platform layer: SDL_mixer's functions that Audio uses. On the desktop they are
// loaded when a sound device opens (MixerLibrary.cpp); the web build links the mixer in
// (MixerLibraryWeb.cpp).
#include <SDL_mixer.h>

namespace sw::platform_detail {

struct MixerApi {
  void* lib = nullptr;
  decltype(&Mix_Init) Init = nullptr;
  decltype(&Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&Mix_Quit) Quit = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&Mix_QuerySpec) QuerySpec = nullptr;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&Mix_Playing) Playing = nullptr;
  decltype(&Mix_Paused) Paused = nullptr;
  decltype(&Mix_Pause) Pause = nullptr;
  decltype(&Mix_Resume) Resume = nullptr;
  decltype(&Mix_Volume) Volume = nullptr;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
};

MixerApi& Mixer();
// Makes the mixer's functions available once; false (SDL's error set) when it is not installed or
// incomplete.
bool LoadMixer();

}  // namespace sw::platform_detail
