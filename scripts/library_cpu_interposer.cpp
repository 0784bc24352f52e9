// A measuring stand-in for libtslimgr.so that forwards every entry point to the library that
// KDX_INTERPOSED_LIBRARY names and sums the CPU time the calling threads spend inside those calls.
// When the process ends it appends that sum, in seconds, as one line to the file that
// KDX_LIBRARY_CPU_FILE names. scripts/measure-scale.sh builds it:
//   c++ -std=c++17 -O2 -shared -fPIC -I. scripts/library_cpu_interposer.cpp -o <folder>/libtslimgr.so -ldl
// and puts <folder> first on the program's library path, so the program's own CPU is the process's
// CPU less this sum.
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "io/infomgr_abi.h"

namespace {

std::atomic<long long> g_nanoseconds{0};

long long threadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void* library() {
    static void* const handle = [] {
        const char* path = std::getenv("KDX_INTERPOSED_LIBRARY");
        void* opened = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!opened) {
            std::fprintf(stderr, "library_cpu_interposer: cannot open KDX_INTERPOSED_LIBRARY: %s\n", dlerror());
            std::abort();
        }
        return opened;
    }();
    return handle;
}

template <class Function>
Function entry(const char* name) {
    void* symbol = dlsym(library(), name);
    if (!symbol) {
        std::fprintf(stderr, "library_cpu_interposer: no %s in the interposed library\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

// The call of the library's entry point, its thread's CPU time inside it added to the sum.
// The first call of each entry point also finds it, and the first of all loads the library: its
// loading, with its dependencies and its static constructors, is the library's cost, not the
// program's, so the clock starts before that.
template <class Function, class... Arguments>
IMSTATUS timed(const char* name, Arguments... arguments) {
    const long long before = threadNanoseconds();
    static const Function real = entry<Function>(name);
    const IMSTATUS status = real(arguments...);
    g_nanoseconds += threadNanoseconds() - before;
    return status;
}

struct Report {
    ~Report() {
        const char* path = std::getenv("KDX_LIBRARY_CPU_FILE");
        FILE* file = path ? std::fopen(path, "a") : nullptr;
        if (!file) return;
        std::fprintf(file, "%.6f\n", static_cast<double>(g_nanoseconds.load()) / 1e9);
        std::fclose(file);
    }
} g_report;

}  // namespace

#define KDX_INTERPOSED extern "C" __attribute__((visibility("default")))

KDX_INTERPOSED IMSTATUS InfoMgrInitStatus(void) { return timed<PFN_InfoMgrInitStatus>("InfoMgrInitStatus"); }

KDX_INTERPOSED IMSTATUS InfoMgrOpenObject(IMHANDLE parent, uint32_t objectClass, IMHANDLE* outHandle,
                                          uintptr_t reserved1, uintptr_t reserved2) {
    return timed<PFN_InfoMgrOpenObject>("InfoMgrOpenObject", parent, objectClass, outHandle, reserved1, reserved2);
}

KDX_INTERPOSED IMSTATUS InfoMgrCloseObject(IMHANDLE handle) {
    return timed<PFN_InfoMgrCloseObject>("InfoMgrCloseObject", handle);
}

KDX_INTERPOSED IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild,
                                          uintptr_t reserved1, uintptr_t reserved2) {
    return timed<PFN_InfoMgrEnumObject>("InfoMgrEnumObject", parent, enumerationCode, index, outChild, reserved1,
                                        reserved2);
}

KDX_INTERPOSED IMSTATUS InfoMgrGetObjectInfo(IMHANDLE handle, uint32_t infoCode, uint32_t reserved, void* buffer,
                                             uint32_t* inOutSize) {
    return timed<PFN_InfoMgrGetObjectInfo>("InfoMgrGetObjectInfo", handle, infoCode, reserved, buffer, inOutSize);
}

KDX_INTERPOSED IMSTATUS InfoMgrSetObjectInfo(IMHANDLE handle, uint32_t setCode, uint32_t reserved, void* buffer,
                                             uint32_t* inOutSize) {
    return timed<PFN_InfoMgrSetObjectInfo>("InfoMgrSetObjectInfo", handle, setCode, reserved, buffer, inOutSize);
}

KDX_INTERPOSED IMSTATUS InfoMgrControlObject(IMHANDLE handle, uint32_t controlCode, uint32_t direction, void* record,
                                             uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    return timed<PFN_InfoMgrControlObject>("InfoMgrControlObject", handle, controlCode, direction, record,
                                           inOutRecordSize, reserved1, reserved2);
}

KDX_INTERPOSED IMSTATUS InfoMgrUnregisterObject(uint32_t word1) {
    return timed<PFN_InfoMgrUnregisterObject>("InfoMgrUnregisterObject", word1);
}

KDX_INTERPOSED IMSTATUS InfoMgrRegisterObject(uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4) {
    return timed<PFN_InfoMgrRegisterObject>("InfoMgrRegisterObject", word1, word2, word3, word4);
}

KDX_INTERPOSED IMSTATUS InfoMgrLockObject(uint32_t word1, uint32_t word2, uint32_t word3) {
    return timed<PFN_InfoMgrLockObject>("InfoMgrLockObject", word1, word2, word3);
}

KDX_INTERPOSED IMSTATUS InfoMgrUnlockObject(uint32_t word1, uint32_t word2, uint32_t word3) {
    return timed<PFN_InfoMgrUnlockObject>("InfoMgrUnlockObject", word1, word2, word3);
}
