#pragma once
// Internal to the net folder: libcurl, loaded when the first request is set up. A run that sends
// nothing (a level played offline, the tools, most tests) never maps it, nor the score of libraries
// it brings (TLS, SSH, Kerberos, LDAP, HTTP/2...): they cost start-up time and resident memory.
#include <curl/curl.h>

#include <string>

namespace sw::net_detail {

struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* handle);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  CURLM* (*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_perform)(CURLM* multi, int* running);
  CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
  const char* (*multi_strerror)(CURLMcode code);
};

// The library, loaded and initialised on the first call (thread-safe); null when it cannot be loaded,
// with the reason in `error` (the same reason on every later call).
const CurlLibrary* Curl(std::string* error = nullptr);

}  // namespace sw::net_detail
