/*
 * Keeps coroutine routines in one list and resumes each when its wait is over. Start runs a
 * routine at once up to its first suspension; the await_transform overloads record what it waits
 * for, and RunDue later tests that record with Due and resumes those that are ready. A routine
 * that ends is erased, then parents waiting on it continue in the same pass. Because a resumed
 * routine can start or stop others, code holds ids across a resume and looks entries up again.
 */
#include "platform/Routine.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Time.h"

namespace sw {
namespace {

struct Entry {
  uint64_t id;
  Routine::Handle handle;
  // Dereferenced only after ownerLife confirms the component is alive.
  Component* owner;
  std::shared_ptr<LifeBlock> ownerLife;
  bool running = false;
  // Set when a routine is stopped while executing; its frame can't be destroyed then, so Resume
  // reports it as over and the caller erases it.
  bool cancelled = false;
};

std::vector<Entry> gEntries;
uint64_t gNextId = 1;

bool Due(const detail::WaitState& w, bool endOfFrame) {
  using detail::WaitKind;
  if (w.kind == WaitKind::EndOfFrame) return endOfFrame;
  if (endOfFrame) return false;
  // A wait made in frame 10 stores 10 and is first considered in frame 11, even for zero seconds.
  if (Time::frameCount <= w.frame) return false;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return true;
    case WaitKind::GameTime:
      // The small tolerance keeps floating-point rounding from delaying a wait by a frame.
      return Time::time + 1e-9 >= w.target;
    case WaitKind::RealTime:
      return Time::unscaledTime + 1e-9 >= w.target;
    case WaitKind::Until:
      // An empty predicate is never due, so such a routine stays until it is stopped or its owner
      // dies.
      return w.predicate && w.predicate();
    case WaitKind::Child:
      return !w.childDone || *w.childDone;
    default:
      return true;
  }
}

Entry* FindEntry(uint64_t id) {
  for (auto& e : gEntries)
    if (e.id == id) return &e;
  return nullptr;
}

// Resumes the entry once; returns false when the routine is over (finished or cancelled).
bool Resume(uint64_t id) {
  Entry* e = FindEntry(id);
  if (!e) return false;
  e->running = true;
  // Copied because e may dangle once the routine has run.
  Routine::Handle h = e->handle;
  h.resume();
  e = FindEntry(id);  // the vector may have grown while the routine ran
  e->running = false;
  return !(h.done() || e->cancelled);
}

void Erase(uint64_t id);

// A parent waiting on a routine that just ended carries on in the same pass.
void ResumeWaitersOf(const std::shared_ptr<bool>& done) {
  std::vector<uint64_t> waiters;
  // A running entry is skipped: its wait may be left over from an earlier suspension, and it can't
  // be resumed again.
  for (auto& e : gEntries)
    if (!e.running && e.handle.promise().wait.kind == detail::WaitKind::Child &&
        e.handle.promise().wait.childDone == done)
      waiters.push_back(e.id);
  for (uint64_t w : waiters) {
    Entry* e = FindEntry(w);
    if (!e || !e->ownerLife->alive || e->cancelled) continue;
    // Keeps the flag alive past Erase, which destroys the promise, so that a grandparent can be
    // found by it in turn.
    auto wdone = e->handle.promise().done;
    if (!Resume(w)) {
      Erase(w);
      ResumeWaitersOf(wdone);
    }
  }
}

void Erase(uint64_t id) {
  auto it = std::find_if(gEntries.begin(), gEntries.end(), [&](const Entry& e) { return e.id == id; });
  if (it == gEntries.end()) return;
  Routine::Handle h = it->handle;
  // The entry leaves the list before its frame is destroyed, so destructors of the routine's
  // locals that call back in here no longer find it.
  gEntries.erase(it);
  h.destroy();
}

}  // namespace

void Routine::promise_type::unhandled_exception() {
  *error = std::current_exception();
  // Rethrown to reach the message by type; nothing escapes to whoever resumed the routine.
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogError(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    Debug::LogError("routine ended by an unknown exception");
  }
}

using Suspend = Routine::promise_type::Suspend;
Suspend Routine::promise_type::await_transform(Seconds s) {
  wait = {detail::WaitKind::GameTime, Time::time + s.value, Time::frameCount, {}, {}};
  return {};
}
Suspend Routine::promise_type::await_transform(RealSeconds s) {
  wait = {detail::WaitKind::RealTime, Time::unscaledTime + s.value, Time::frameCount, {}, {}};
  return {};
}
Suspend Routine::promise_type::await_transform(NextFrame) {
  wait = {detail::WaitKind::NextFrame, 0, Time::frameCount, {}, {}};
  return {};
}
Suspend Routine::promise_type::await_transform(EndOfFrame) {
  wait = {detail::WaitKind::EndOfFrame, 0, Time::frameCount, {}, {}};
  return {};
}
Suspend Routine::promise_type::await_transform(Until u) {
  wait = {detail::WaitKind::Until, 0, Time::frameCount, std::move(u.predicate), {}};
  return {};
}

bool Routine::ChildAwaiter::await_suspend(std::coroutine_handle<promise_type> parent) {
  auto& pp = parent.promise();
  auto done = child->handle_.promise().done;
  Routines::Start(pp.owner, std::move(*child));
  // Returning false from await_suspend resumes the parent immediately.
  if (*done) return false;  // the child finished at once: carry on without suspending
  // One frame back lets the parent pass the frame test at once: in frame 10 it stores 9, so a
  // later RunDue in frame 10 may already continue it.
  pp.wait = {detail::WaitKind::Child, 0, Time::frameCount - 1, {}, done};
  return true;
}

RoutineId Routines::Start(Component* owner, Routine routine) {
  if (!owner || !owner->IsAlive()) {
    Debug::LogError("routine not started: its owner is gone");
    return {};
  }
  if (!owner->gameObject().activeInHierarchy()) {
    Debug::LogError("routine not started: object '" + owner->gameObject().name + "' is inactive");
    return {};
  }
  Routine::Handle h = routine.Release();
  if (!h) return {};
  h.promise().owner = owner;
  uint64_t id = gNextId++;
  gEntries.push_back(Entry{id, h, owner, owner->Life()});
  // Finished before its first suspension: the returned id matches no entry, and stopping it does
  // nothing.
  if (!Resume(id)) {
    Erase(id);
    return RoutineId{id};
  }
  return RoutineId{id};
}

void Routines::Stop(RoutineId id) {
  Entry* e = FindEntry(id.value);
  if (!e) return;
  if (e->running) {
    e->cancelled = true;
    return;
  }
  Erase(id.value);
}

void Routines::StopAll(Component* owner) {
  std::vector<uint64_t> ids;
  // Ids are gathered first because Stop may erase from the list being walked.
  for (auto& e : gEntries)
    if (e.owner == owner) ids.push_back(e.id);
  for (auto id : ids) Stop(RoutineId{id});
}

void Routines::StopAllOf(GameObject* object) {
  std::vector<uint64_t> ids;
  for (auto& e : gEntries)
    if (e.ownerLife->alive && &e.owner->gameObject() == object) ids.push_back(e.id);
  for (auto id : ids) Stop(RoutineId{id});
}

void Routines::RunDue(bool endOfFrame) {
  // Only routines that exist now take part; ones started meanwhile wait for the next pass.
  std::vector<uint64_t> ids;
  ids.reserve(gEntries.size());
  for (auto& e : gEntries) ids.push_back(e.id);
  for (uint64_t id : ids) {
    Entry* e = FindEntry(id);
    if (!e) continue;
    // Dead owners are noticed here, so their routines are destroyed without running again.
    if (!e->ownerLife->alive || e->cancelled) {
      Erase(id);
      continue;
    }
    if (!Due(e->handle.promise().wait, endOfFrame)) continue;
    auto done = e->handle.promise().done;
    if (!Resume(id)) {
      Erase(id);
      ResumeWaitersOf(done);
    }
  }
}

size_t Routines::Count() { return gEntries.size(); }

void Routines::Clear() {
  // Emptied before the frames are destroyed, so destructors that call back find no entries.
  auto entries = std::move(gEntries);
  gEntries.clear();
  for (auto& e : entries) e.handle.destroy();
}

namespace {
Routine WaitRoutine(float seconds, std::function<void()> action) {
  // Unscaled time, so the delay doesn't follow changes to game speed.
  co_await RealSeconds{seconds};
  try {
    action();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("delayed action failed: ") + e.what());
  }
}
}  // namespace

RoutineId Wait(Component* owner, float seconds, std::function<void()> action) {
  return Routines::Start(owner, WaitRoutine(seconds, std::move(action)));
}

}  // namespace sw
