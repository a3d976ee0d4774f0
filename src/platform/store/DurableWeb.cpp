// The data folder lives in memory (emscripten's file system) over IndexedDB: the page mounts it and
// reads it back before the game starts (web/shell.js), and every committed change is written back
// (web/library.js: one copy at a time, one more queued when changes came in meanwhile).
#include "platform/store/Durable.h"

extern "C" void shelfwise_storage_changed();  // runs on the page's main thread, whichever thread asks

namespace sw {

void StorageChanged() { shelfwise_storage_changed(); }

}  // namespace sw
