/*
 * Loads libcurl at run time and hands out one process-wide table of function pointers into it. On
 * the first request Curl runs Load, which opens the library, binds the symbols and then
 * initialises curl. The outcome, good or bad, is kept for the life of the process, so a failed
 * load is not tried again.
 */
#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace sw::net_detail {
namespace {

struct Loaded {
  CurlLibrary lib{};
  bool ok = false;
  std::string error;
};

template <typename Fn>
bool Bind(void* handle, const char* name, Fn& slot, std::string& error) {
  // Only the first missing symbol is put in `error`; later failures leave that text alone, and
  // their slots stay null from the value-initialised table.
  void* p = ::dlsym(handle, name);
  if (!p) {
    if (error.empty()) error = std::string("the network library lacks ") + name;
    return false;
  }
  slot = reinterpret_cast<Fn>(p);
  return true;
}

Loaded Load() {
  Loaded out;
  // The soname the headers were built against; never a path taken from outside.
  void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    out.error = std::string("the network library (libcurl.so.4) cannot be loaded: ") + (why ? why : "not found");
    return out;
  }
  CurlLibrary& l = out.lib;
  std::string& e = out.error;
  // The single & runs every Bind, where && would stop at the first failure. One false makes the
  // whole result false.
  bool ok = Bind(handle, "curl_global_init", l.global_init, e) & Bind(handle, "curl_easy_init", l.easy_init, e) &
            Bind(handle, "curl_easy_setopt", l.easy_setopt, e) &
            Bind(handle, "curl_easy_perform", l.easy_perform, e) &
            Bind(handle, "curl_easy_getinfo", l.easy_getinfo, e) &
            Bind(handle, "curl_easy_cleanup", l.easy_cleanup, e) &
            Bind(handle, "curl_easy_strerror", l.easy_strerror, e) &
            Bind(handle, "curl_slist_append", l.slist_append, e) &
            Bind(handle, "curl_slist_free_all", l.slist_free_all, e) &
            Bind(handle, "curl_multi_init", l.multi_init, e) &
            Bind(handle, "curl_multi_add_handle", l.multi_add_handle, e) &
            Bind(handle, "curl_multi_remove_handle", l.multi_remove_handle, e) &
            Bind(handle, "curl_multi_perform", l.multi_perform, e) &
            Bind(handle, "curl_multi_info_read", l.multi_info_read, e) &
            Bind(handle, "curl_multi_strerror", l.multi_strerror, e);
  if (!ok) return out;  // the handle stays open: unloading a half-used library gains nothing
  // curl wants this global set-up before other calls; being inside Load keeps it to one run.
  if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    out.error = "the network library could not be initialised";
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace

const CurlLibrary* Curl(std::string* error) {
  static std::once_flag once;
  static Loaded loaded;
  // Threads that arrive during the first load wait here, so the reads of `loaded` below need no
  // lock.
  std::call_once(once, [] { loaded = Load(); });
  if (!loaded.ok && error) *error = loaded.error;
  return loaded.ok ? &loaded.lib : nullptr;
}

}  // namespace sw::net_detail
