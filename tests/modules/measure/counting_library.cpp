// A management library that counts the calls made to it and passes each on to the library the
// KDX_COUNTED_LIBRARY variable names: what start-up asks of the library, measured without
// touching the product.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

#include "io/infomgr_abi.h"

namespace {

// Each enumerator is an index into s_calls, and their order is the layout KdxCountedCalls hands
// out. startup_measure.cpp names the eleven entries in the same order and passes a buffer of
// eleven, so an entry added or moved here must be changed there too.
enum Entry {
    kInit,
    kOpen,
    kClose,
    kEnum,
    kGetInfo,
    kSetInfo,
    kControl,
    kUnregister,
    kRegister,
    kLock,
    kUnlock,
    kCount
};

// Static storage starts at zero, and atomic increments lose no call when several threads enter the
// library at once.
std::atomic<unsigned long> s_calls[kCount];

// Looks up the real entry point by name. A null result, from a library that did not open or a name
// it lacks, makes KDX_PASS_ON answer kStatusLibraryMissing.
template <class Function>
Function passedOn(const char* name) {
    // This static exists once per Function type, so dlopen runs once for each; repeated opens of
    // one library return the same handle. RTLD_LOCAL keeps its identically named symbols out of
    // the global scope.
    static void* library = dlopen(std::getenv("KDX_COUNTED_LIBRARY"), RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

}  // namespace

// Unmangled, exported names are what let callers bind to these functions as they would to the real
// library's.
#define KDX_COUNTED extern "C" __attribute__((visibility("default")))
// Counts the call, then makes it to the real entry point of the same name.
#define KDX_PASS_ON(entry, type, name, ...)        \
    ++s_calls[entry];                              \
    static const type real = passedOn<type>(name); \
    return real ? real(__VA_ARGS__) : InfoMgr::kStatusLibraryMissing

// The count goes up before the lookup, so a call that ends in kStatusLibraryMissing is counted
// too. The pointer is resolved on the first call and kept.
KDX_COUNTED IMSTATUS InfoMgrInitStatus() { KDX_PASS_ON(kInit, PFN_InfoMgrInitStatus, "InfoMgrInitStatus"); }
KDX_COUNTED IMSTATUS InfoMgrOpenObject(IMHANDLE parent, uint32_t objectClass, IMHANDLE* out, uintptr_t a, uintptr_t b) {
    KDX_PASS_ON(kOpen, PFN_InfoMgrOpenObject, "InfoMgrOpenObject", parent, objectClass, out, a, b);
}
KDX_COUNTED IMSTATUS InfoMgrCloseObject(IMHANDLE handle) {
    KDX_PASS_ON(kClose, PFN_InfoMgrCloseObject, "InfoMgrCloseObject", handle);
}
KDX_COUNTED IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* out, uintptr_t a,
                                       uintptr_t b) {
    KDX_PASS_ON(kEnum, PFN_InfoMgrEnumObject, "InfoMgrEnumObject", parent, code, index, out, a, b);
}
KDX_COUNTED IMSTATUS InfoMgrGetObjectInfo(IMHANDLE handle, uint32_t code, uint32_t r, void* buffer, uint32_t* size) {
    KDX_PASS_ON(kGetInfo, PFN_InfoMgrGetObjectInfo, "InfoMgrGetObjectInfo", handle, code, r, buffer, size);
}
KDX_COUNTED IMSTATUS InfoMgrSetObjectInfo(IMHANDLE handle, uint32_t code, uint32_t r, void* buffer, uint32_t* size) {
    KDX_PASS_ON(kSetInfo, PFN_InfoMgrSetObjectInfo, "InfoMgrSetObjectInfo", handle, code, r, buffer, size);
}
KDX_COUNTED IMSTATUS InfoMgrControlObject(IMHANDLE handle, uint32_t code, uint32_t direction, void* record,
                                          uint32_t* size, void* r1, uint32_t r2) {
    KDX_PASS_ON(kControl, PFN_InfoMgrControlObject, "InfoMgrControlObject", handle, code, direction, record, size, r1,
                r2);
}
KDX_COUNTED IMSTATUS InfoMgrUnregisterObject(uint32_t w1) {
    KDX_PASS_ON(kUnregister, PFN_InfoMgrUnregisterObject, "InfoMgrUnregisterObject", w1);
}
KDX_COUNTED IMSTATUS InfoMgrRegisterObject(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    KDX_PASS_ON(kRegister, PFN_InfoMgrRegisterObject, "InfoMgrRegisterObject", w1, w2, w3, w4);
}
KDX_COUNTED IMSTATUS InfoMgrLockObject(uint32_t w1, uint32_t w2, uint32_t w3) {
    KDX_PASS_ON(kLock, PFN_InfoMgrLockObject, "InfoMgrLockObject", w1, w2, w3);
}
KDX_COUNTED IMSTATUS InfoMgrUnlockObject(uint32_t w1, uint32_t w2, uint32_t w3) {
    KDX_PASS_ON(kUnlock, PFN_InfoMgrUnlockObject, "InfoMgrUnlockObject", w1, w2, w3);
}

// The calls counted so far, entry by entry in the order above (eleven numbers).
KDX_COUNTED void KdxCountedCalls(unsigned long* counts) {
    // Counters are read one by one and never reset, so a caller measuring a span subtracts an
    // earlier reading, as measureOnce does.
    for (int i = 0; i < kCount; ++i) counts[i] = s_calls[i];
}
