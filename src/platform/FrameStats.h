#pragma once
// Frame statistics of a run: each frame's work time (update, drawing and presenting, not the wait for
// the next frame), the scene it ran in and the last notable event before it ("scene activated",
// "panel opened", "level started"...), and the process's memory. `--stats FILE` writes them when the
// game ends (docs/stats.md); F3 in a window shows a small overlay with the frame time and memory.
// Frames and events are kept from the moment a file is asked for; the overlay needs neither.
#include <cstdint>
#include <string>
#include <vector>

namespace sw {

class FrameStats {
 public:
  // Writes the statistics to `path` when the run ends (Finish), keeping every frame from now on.
  // Empty: nothing is written.
  static void WriteOnFinish(const std::string& path);
  static const std::string& outputPath();
  // Around one frame's work; nested calls (the engine's step inside the window's frame) count once.
  static void BeginFrame();
  static void EndFrame();
  // A notable event of the game; the frames after it are "in" it until the next one.
  static void Note(const std::string& event);
  // Writes the file asked for (once; later calls do nothing until WriteOnFinish is called again).
  // False with a logged error when it cannot be written.
  static bool Finish();
  // Forgets every frame and event (tests).
  static void Reset();

  struct Frame {
    float ms;
    float cpuMs;     // the main thread's CPU time in it: what the frame cost, whatever else the machine ran
    uint32_t event;  // index into events() of the last event before it (0: the start)
  };
  struct Event {
    uint64_t frame;  // the first frame it applies to
    double at;       // seconds since the first frame
    std::string scene, text;
  };
  struct Summary {
    uint64_t frames = 0;
    double p50 = 0, p95 = 0, p99 = 0, mean = 0, worst = 0;  // milliseconds
    uint64_t worstFrame = 0;
    double worstCpu = 0;  // the most main-thread CPU time one frame took, milliseconds
    uint64_t worstCpuFrame = 0;
    std::string worstScene, worstEvent;
    uint64_t over16 = 0, over33 = 0;  // frames over 16.7 and 33.3 ms
    double wallSeconds = 0, cpuSeconds = 0;
    double peakMiB = 0;  // VmHWM
  };
  static const std::vector<Frame>& frames();
  static const std::vector<Event>& events();
  static Summary Summarize();
  // The whole file's text (JSON, docs/stats.md).
  static std::string ToJson();

  // Resident memory now and at its peak (VmRSS, VmHWM), MiB; 0 when unknown.
  static double MemoryMiB();
  static double PeakMemoryMiB();

  static void ToggleOverlay();
  static void SetOverlay(bool shown);
  static bool overlayShown();
  // The overlay's lines, refreshed four times a second.
  static const std::string& OverlayText();
};

}  // namespace sw
