// Stands in front of the dynamic loader's dlopen and records the requests
// for the management library before passing them on.
#include "tests/io/library_load_counter.h"

#include <dlfcn.h>

#include <cstring>

namespace {
int sLoads = 0;
int sLastFlags = -1;
}  // namespace

extern "C" void* dlopen(const char* file, int flags) {
    typedef void* (*Loader)(const char*, int);
    static Loader next = reinterpret_cast<Loader>(dlsym(RTLD_NEXT, "dlopen"));
    if (file && std::strcmp(file, "libtslimgr.so") == 0) {
        ++sLoads;
        sLastFlags = flags;
    }
    return next(file, flags);
}

int LibraryLoadCounter::loads() { return sLoads; }
int LibraryLoadCounter::lastFlags() { return sLastFlags; }
