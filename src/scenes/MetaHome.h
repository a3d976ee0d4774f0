#pragma once
// The meta game's panels on the home screen: the reward chest after a five-win streak, the free
// offers, the reward claim panel, the rate-us prompt and the toast line, wired at the home screen's
// hook points (the `HomeMeta` it asks through Service<HomeMeta>). The
// rewards fly to the home screen's coin and heart pictures and its play button.
namespace sw {

struct MetaHome {
  // Registers the home screen's hooks; called once when the scenes are registered.
  static void Install();
  // Unregisters them again (tests).
  static void Uninstall();
};

}  // namespace sw
