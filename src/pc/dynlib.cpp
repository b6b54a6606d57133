#include "pc/dynlib.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/program_end.h"

namespace pc {

namespace {

[[noreturn]] void dl_fail(const char* what) {
  const char* why = dlerror();
  std::fprintf(stderr, "%s: cannot load %s: %s\n", program_invocation_short_name, what,
               why ? why : "unknown error");
  throw ProgramEnd{"", 2};
}

}  // namespace

void open_library(const char* what, const char* seam, const char* soname, const char* const* names, void** addr,
                  std::size_t n) {
  const char* file = std::getenv(seam);
  if (!file || !*file) file = soname;
  // Local: the library's names do not stand in for ours, nor ours for its.
  void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!lib) dl_fail(what);
  for (std::size_t i = 0; i < n; ++i) {
    dlerror();
    addr[i] = dlsym(lib, names[i]);
    if (!addr[i]) dl_fail(what);
  }
}

}  // namespace pc
