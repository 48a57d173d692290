#pragma once
// Shared libraries loaded on first use (dlopen), so that the commands that
// never need one do not map it and its dependencies.
#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace files::loaded {

// Opens the library with this soname, or none when it is missing; dlopen
// keeps one handle per library, however often it is asked.
inline void* open(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// Looks an entry point up in an opened library; false when it is missing.
template <class F>
bool find(void* lib, const char* name, F& slot) {
  slot = reinterpret_cast<F>(dlsym(lib, name));
  return slot != nullptr;
}

// The entry points of the library with this soname, opened and bound by `bind`
// on the first call from any thread and kept for the life of the process (the
// library stays mapped); none when the library or an entry point is missing.
// One set per Api type.
template <class Api>
const Api* once(const char* soname, bool (*bind)(void* lib, Api& api)) {
  static std::once_flag flag;
  static std::optional<Api> api;
  std::call_once(flag, [&] {
    void* lib = open(soname);
    Api a;
    if (lib != nullptr && bind(lib, a)) api = a;
  });
  return api ? &*api : nullptr;
}

}  // namespace files::loaded
