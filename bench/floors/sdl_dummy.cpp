// The floor of the game's start-up: a program that only opens SDL's dummy video and audio drivers
// (a window-less video system and a sound device), then quits.
#include <SDL.h>

int main(int, char**) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
  SDL_AudioSpec want{}, got{};
  want.freq = 44100, want.format = AUDIO_S16SYS, want.channels = 2, want.samples = 1024;
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (dev) SDL_CloseAudioDevice(dev);
  SDL_Quit();
  return dev ? 0 : 1;
}
