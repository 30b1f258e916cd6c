#include "platform/net/curl_library.h"

#include <dlfcn.h>

#include <mutex>

// The sanitizers' runtimes refuse a library that binds to its own symbols first.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREL_OWN_SYMBOLS_FIRST 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TAVREL_OWN_SYMBOLS_FIRST 0
#endif
#endif
#ifndef TAVREL_OWN_SYMBOLS_FIRST
#define TAVREL_OWN_SYMBOLS_FIRST 1
#endif

namespace net {
namespace {

template <class Function>
bool Resolve(void* library, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(dlsym(library, name));
  return entry != nullptr;
}

bool Open(CurlLibrary& curl) {
  // libcurl brings some forty libraries. Searched in their own order first, each of their
  // symbols is found a few libraries in; linked into the program, every one of them was
  // looked up through the program's whole list at start, which cost milliseconds. Calls
  // are bound when first made, as they were when linked.
  int mode = RTLD_LAZY | RTLD_LOCAL;
  if (TAVREL_OWN_SYMBOLS_FIRST) mode |= RTLD_DEEPBIND;
  void* library = dlopen("libcurl.so.4", mode);
  if (library == nullptr) return false;  // kept open until exit, as a linked library would be
  return Resolve(library, "curl_global_init", curl.global_init) && Resolve(library, "curl_easy_init", curl.easy_init) &&
         Resolve(library, "curl_easy_setopt", curl.easy_setopt) && Resolve(library, "curl_easy_reset", curl.easy_reset) &&
         Resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
         Resolve(library, "curl_multi_init", curl.multi_init) &&
         Resolve(library, "curl_multi_add_handle", curl.multi_add_handle) &&
         Resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
         Resolve(library, "curl_multi_perform", curl.multi_perform) &&
         Resolve(library, "curl_multi_info_read", curl.multi_info_read) &&
         Resolve(library, "curl_multi_poll", curl.multi_poll) &&
         Resolve(library, "curl_multi_cleanup", curl.multi_cleanup) &&
         Resolve(library, "curl_slist_append", curl.slist_append) &&
         Resolve(library, "curl_slist_free_all", curl.slist_free_all) && Resolve(library, "curl_url", curl.url) &&
         Resolve(library, "curl_url_set", curl.url_set) && Resolve(library, "curl_url_get", curl.url_get) &&
         Resolve(library, "curl_url_cleanup", curl.url_cleanup) && Resolve(library, "curl_free", curl.free) &&
         curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

}  // namespace

const CurlLibrary* Curl() {
  static CurlLibrary curl{};
  static bool opened = false;
  static std::once_flag once;
  std::call_once(once, [] { opened = Open(curl); });
  return opened ? &curl : nullptr;
}

}  // namespace net
