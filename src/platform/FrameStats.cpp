/*
 * Measures the work time of a run's frames and turns it into a JSON file, a log line and a
 * two-line overlay. BeginFrame and EndFrame bracket a frame, EndFrame stores its times with the
 * index of the latest event, and Note adds events. Summarize, ToJson and Finish then read those
 * two lists. State lives in file-level variables without a lock, and frame CPU time is per thread,
 * so the frame calls and notes belong on one thread.
 */
#include "platform/FrameStats.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"

namespace sw {
namespace {
using Clock = std::chrono::steady_clock;

// About five hours at 60 frames a second; later frames still count in the overlay's figures.
constexpr size_t kMaxFrames = 1u << 20;
// Notes past this limit are dropped, and later frames stay attributed to the last event kept.
constexpr size_t kMaxEvents = 1u << 16;

std::string gPath;
std::vector<FrameStats::Frame> gFrames;
std::vector<FrameStats::Event> gEvents;
// Open BeginFrame calls; the clocks are read only when it leaves 0 and when it returns there.
int gDepth = 0;
Clock::time_point gFrameStart, gFirst;
bool gStarted = false;
bool gOverlay = false;
bool gRecording = false;  // frames and events are kept (asked for a file)
std::string gOverlayText;
Clock::time_point gOverlayAt;
// The worst time covers the span since the last overlay refresh, not the whole run.
float gLastMs = 0, gWindowWorst = 0;

// The calling thread's CPU time, seconds.
double ThreadCpuSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return t.tv_sec + t.tv_nsec / 1e9;
}
double gFrameCpuStart = 0;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A "VmXXX:  1234 kB" line of /proc/self/status, in MiB.
double StatusMiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::char_traits<char>::length(key);
  // The key includes its colon, so atof starts right after it, skips the blanks and stops at the
  // unit: 2048 kB gives 2.
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::atof(line.c_str() + n) / 1024.0;
  return 0;
}

// User plus system time of all the process's threads, so it can exceed the wall time.
double CpuSeconds() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Nearest rank, without interpolation: for p = 0.5 and 5 values, ceil(2.5) - 1 = 2 picks the
// third. The input must be in ascending order and p above 0.
double Percentile(const std::vector<float>& sorted, double p) {
  if (sorted.empty()) return 0;
  size_t i = static_cast<size_t>(std::ceil(p * sorted.size())) - 1;
  return sorted[std::min(i, sorted.size() - 1)];
}

double Round2(double v) { return std::round(v * 100) / 100; }

// Sets the run's time zero at the first Note or the end of the first outermost frame, whichever
// comes first. Event 0 is added even when nothing is recorded, so the event list is not empty once
// this has run.
void EnsureStarted() {
  if (gStarted) return;
  gStarted = true;
  gFirst = Clock::now();
  gEvents.push_back({0, 0, "", "start"});
}

void RefreshOverlay() {
  char buf[160];
  std::snprintf(buf, sizeof buf, "frame %.1f ms (worst %.1f)\nmemory %.0f MiB (peak %.0f)", gLastMs,
                gWindowWorst, FrameStats::MemoryMiB(), FrameStats::PeakMemoryMiB());
  gOverlayText = buf;
  gOverlayAt = Clock::now();
  gWindowWorst = 0;
}
}  // namespace

// An empty path cancels the file but does not stop recording that is already on.
void FrameStats::WriteOnFinish(const std::string& path) {
  gPath = path;
  gRecording = gRecording || !path.empty();
}
const std::string& FrameStats::outputPath() { return gPath; }

void FrameStats::BeginFrame() {
  if (gDepth++ == 0) {
    gFrameStart = Clock::now();
    gFrameCpuStart = ThreadCpuSeconds();
  }
}

void FrameStats::EndFrame() {
  // An EndFrame without a matching BeginFrame is ignored, and an inner one only lowers the depth.
  if (gDepth <= 0 || --gDepth > 0) return;
  EnsureStarted();
  float ms = static_cast<float>(Since(gFrameStart) * 1000);
  float cpuMs = static_cast<float>((ThreadCpuSeconds() - gFrameCpuStart) * 1000);
  // The last event's index is stored, which EnsureStarted above keeps from underflowing. A full
  // list stops growing, while the overlay figures below go on.
  if (gRecording && gFrames.size() < kMaxFrames)
    gFrames.push_back({ms, cpuMs, static_cast<uint32_t>(gEvents.size() - 1)});
  gLastMs = ms;
  gWindowWorst = std::max(gWindowWorst, ms);
  if (gOverlay && Since(gOverlayAt) >= 0.25) RefreshOverlay();
}

void FrameStats::Note(const std::string& event) {
  EnsureStarted();
  if (!gRecording || gEvents.size() >= kMaxEvents) return;
  // The frame number is the index the next stored frame will get. With 10 frames stored, a note
  // made during the eleventh gets 10, and that frame points back to this event when it ends.
  gEvents.push_back(
      {static_cast<uint64_t>(gFrames.size()), Since(gFirst), SceneManager::GetActiveScene().name, event});
}

// The output path and the overlay's state survive. Recording goes off, so keeping frames again
// takes another WriteOnFinish.
void FrameStats::Reset() {
  gFrames.clear();
  gEvents.clear();
  gDepth = 0;
  gStarted = false;
  gRecording = false;
  gLastMs = gWindowWorst = 0;
}

const std::vector<FrameStats::Frame>& FrameStats::frames() { return gFrames; }
const std::vector<FrameStats::Event>& FrameStats::events() { return gEvents; }

FrameStats::Summary FrameStats::Summarize() {
  Summary s;
  s.frames = gFrames.size();
  s.cpuSeconds = CpuSeconds();
  s.peakMiB = PeakMemoryMiB();
  s.wallSeconds = gStarted ? Since(gFirst) : 0;
  // Without frames, the percentiles and worst figures stay 0 and the worst scene and event stay
  // empty.
  if (gFrames.empty()) return s;
  std::vector<float> ms;
  ms.reserve(gFrames.size());
  double sum = 0;
  for (size_t i = 0; i < gFrames.size(); ++i) {
    float v = gFrames[i].ms;
    ms.push_back(v);
    sum += v;
    // The two counts overlap: a 40 ms frame is in both.
    if (v > 1000.f / 60) ++s.over16;
    if (v > 1000.f / 30) ++s.over33;
    // Strictly greater, so the earliest of equally slow frames is the one named.
    if (v > s.worst) s.worst = v, s.worstFrame = i;
    if (gFrames[i].cpuMs > s.worstCpu) s.worstCpu = gFrames[i].cpuMs, s.worstCpuFrame = i;
  }
  s.mean = sum / ms.size();
  // Only the copy is sorted; gFrames keeps its order because worstFrame and the events refer to
  // positions in it.
  std::sort(ms.begin(), ms.end());
  s.p50 = Percentile(ms, 0.50), s.p95 = Percentile(ms, 0.95), s.p99 = Percentile(ms, 0.99);
  const Event& e = gEvents[gFrames[s.worstFrame].event];
  s.worstScene = e.scene, s.worstEvent = e.text;
  return s;
}

std::string FrameStats::ToJson() {
  Summary s = Summarize();
  Json j = Json::object();
  j["frames"] = s.frames;
  j["wallSeconds"] = Round2(s.wallSeconds);
  j["cpuSeconds"] = Round2(s.cpuSeconds);
  j["peakMemoryMiB"] = Round2(s.peakMiB);
  j["memoryMiB"] = Round2(MemoryMiB());
  j["workMs"] = {{"p50", Round2(s.p50)},   {"p95", Round2(s.p95)}, {"p99", Round2(s.p99)},
                 {"mean", Round2(s.mean)}, {"over16_7", s.over16}, {"over33_3", s.over33}};
  j["worst"] = {
      {"frame", s.worstFrame}, {"ms", Round2(s.worst)}, {"scene", s.worstScene}, {"event", s.worstEvent}};
  j["worstCpu"] = {{"frame", s.worstCpuFrame}, {"ms", Round2(s.worstCpu)}};
  Json events = Json::array();
  for (auto& e : gEvents)
    events.push_back({{"frame", e.frame}, {"at", Round2(e.at)}, {"scene", e.scene}, {"text", e.text}});
  j["events"] = std::move(events);
  Json frames = Json::array();
  // Written in frame order, so a position here is the frame number used by the worst entries and
  // the events.
  for (auto& f : gFrames) frames.push_back(Round2(f.ms));
  j["frameMs"] = std::move(frames);
  return j.dump();
}

bool FrameStats::Finish() {
  if (gPath.empty()) return true;
  // The path is taken before writing, so a second call returns true at once and a failed write is
  // not repeated.
  std::string path = std::move(gPath);
  gPath.clear();
  Summary s = Summarize();
  std::string error;
  if (!Files::WriteAtomic(path, ToJson() + "\n", &error)) {
    Debug::LogError("frame statistics could not be written to " + path + ": " + error);
    return false;
  }
  char line[320];
  // A long scene name, event or path is cut to fit the buffer; the JSON file holds the names in
  // full.
  std::snprintf(
      line, sizeof line,
      "frame statistics: %llu frames, p50 %.1f ms, p95 %.1f ms, p99 %.1f ms, worst %.1f ms (%s, %s), "
      "peak memory %.1f MiB -> %s",
      static_cast<unsigned long long>(s.frames), s.p50, s.p95, s.p99, s.worst, s.worstScene.c_str(),
      s.worstEvent.c_str(), s.peakMiB, path.c_str());
  Debug::Log(line);
  return true;
}

double FrameStats::MemoryMiB() { return StatusMiB("VmRSS:"); }
double FrameStats::PeakMemoryMiB() { return StatusMiB("VmHWM:"); }

void FrameStats::ToggleOverlay() { SetOverlay(!gOverlay); }
void FrameStats::SetOverlay(bool shown) {
  gOverlay = shown;
  // Refreshing at once replaces text left from before the overlay was hidden, instead of waiting
  // for the next frame's end.
  if (shown) RefreshOverlay();
}
bool FrameStats::overlayShown() { return gOverlay; }
const std::string& FrameStats::OverlayText() { return gOverlayText; }

}  // namespace sw
