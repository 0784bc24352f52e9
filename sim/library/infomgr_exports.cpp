// The library's eleven entry points with C linkage, and the simulator's two hooks for tests.
#include "io/infomgr_abi.h"
#include "sim/library/call_counts.h"
#include "sim/library/control_router.h"
#include "sim/library/event_callbacks.h"
#include "sim/library/library_call_faults.h"
#include "sim/library/object_directory.h"
#include "sim/base/object_handles.h"
#include "sim/library/sim_session.h"
#include "sim/library/sim_status.h"

#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>

namespace {

// Every state access runs here: a broken database or topology is a failure code, never an exception.
// Each call tries again, and a fault that stays is reported once.
template <class Work>
IMSTATUS guarded(Work work) {
    // The callers come in through C linkage and cannot be expected to handle a C++ exception, so
    // it is turned into a status here.
    try {
        return work();
    } catch (const std::exception& e) {
        // Each lambda type gets its own copy of this function and so of this string, which means
        // the same message can appear once per entry point. Only the last message is remembered:
        // failures A, A, B, A print three lines.
        static std::string sReported;
        if (sReported != e.what()) {
            sReported = e.what();
            std::fprintf(stderr, "simulated controllers: %s\n", e.what());
        }
        return Sim::kStatusStateUnavailable;
    }
}

}  // namespace

// C linkage keeps the plain name for a lookup by symbol, and default visibility exports it even
// when the build hides symbols by default.
#define KDXSIM_EXPORT extern "C" __attribute__((visibility("default")))

// Only obtains the database, so a state that cannot be opened already shows as a failure status at
// this first call.
KDXSIM_EXPORT IMSTATUS InfoMgrInitStatus(void) {
    Sim::countCall("InitStatus", 0);
    return guarded([] {
        Sim::currentDatabase();
        return InfoMgr::kStatusSuccess;
    });
}

// Needs no guard: openClassRoot just encodes a handle and reads no state, so a root opens even
// while the database is unavailable.
KDXSIM_EXPORT IMSTATUS InfoMgrOpenObject(IMHANDLE, uint32_t objectClass, IMHANDLE* outHandle, uintptr_t, uintptr_t) {
    Sim::countCall("OpenObject", objectClass);
    return Sim::openClassRoot(objectClass, outHandle);
}

// A handle carries its kind and row in its own value, so there is nothing to release. Only the two
// roots that InfoMgrOpenObject gives out can be closed; a child's handle gets
// kStatusUnknownHandle.
KDXSIM_EXPORT IMSTATUS InfoMgrCloseObject(IMHANDLE handle) {
    Sim::countCall("CloseObject", 0);
    Sim::ObjectKind kind = Sim::decodeHandle(handle).kind;
    return kind == Sim::ObjectKind::FibreRoot || kind == Sim::ObjectKind::LocalRoot ? InfoMgr::kStatusSuccess
                                                                                    : Sim::kStatusUnknownHandle;
}

KDXSIM_EXPORT IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild, uintptr_t,
                                         uintptr_t) {
    Sim::countCall("EnumObject", code);
    // currentDatabase is called inside the lambda so that its exceptions are caught as well.
    return guarded([&] { return Sim::faultedListing(Sim::currentDatabase(), parent, code, index, outChild); });
}

KDXSIM_EXPORT IMSTATUS InfoMgrGetObjectInfo(IMHANDLE handle, uint32_t code, uint32_t, void* buffer,
                                            uint32_t* inOutSize) {
    Sim::countCall("GetObjectInfo", code);
    return guarded([&] { return Sim::faultedObjectInfo(Sim::currentDatabase(), handle, code, buffer, inOutSize); });
}

KDXSIM_EXPORT IMSTATUS InfoMgrSetObjectInfo(IMHANDLE handle, uint32_t code, uint32_t, void* buffer,
                                            uint32_t* inOutSize) {
    Sim::countCall("SetObjectInfo", code);
    return guarded([&] {
        // Fetched in a statement of its own because C++ leaves the order of evaluating arguments
        // open; this way the database always comes before the request log.
        Sim::Database& db = Sim::currentDatabase();
        return Sim::setObjectInfo(db, Sim::currentRequestLog(), handle, code, buffer, inOutSize);
    });
}

// The last two parameters are ignored; the request and its answer travel through the record and
// its size.
KDXSIM_EXPORT IMSTATUS InfoMgrControlObject(IMHANDLE handle, uint32_t code, uint32_t direction, void* record,
                                            uint32_t* inOutRecordSize, void*, uint32_t) {
    Sim::countCall("ControlObject", code);
    return guarded([&] {
        Sim::Database& db = Sim::currentDatabase();
        return Sim::controlObject(db, Sim::currentRequestLog(), handle, code, direction, record, inOutRecordSize);
    });
}

// Nothing calls these four; they accept their words and do nothing.
KDXSIM_EXPORT IMSTATUS InfoMgrUnregisterObject(uint32_t) { return InfoMgr::kStatusSuccess; }
KDXSIM_EXPORT IMSTATUS InfoMgrRegisterObject(uint32_t, uint32_t, uint32_t, uint32_t) { return InfoMgr::kStatusSuccess; }
KDXSIM_EXPORT IMSTATUS InfoMgrLockObject(uint32_t, uint32_t, uint32_t) { return InfoMgr::kStatusSuccess; }
KDXSIM_EXPORT IMSTATUS InfoMgrUnlockObject(uint32_t, uint32_t, uint32_t) { return InfoMgr::kStatusSuccess; }

// Not the library's: a test's way to make the simulated controllers raise an event of a class.
KDXSIM_EXPORT void KdxSimRaiseEvent(uint32_t eventClass) { Sim::raiseEvent(eventClass); }

// Writes the request log's rows kept back, for a reader of the log in the same process.
KDXSIM_EXPORT void KdxSimFlushRequestLog() {
    // The status is dropped, as this hook returns nothing, so a failed flush shows only on stderr.
    // The lambda returns success because guarded needs a status from its work.
    guarded([] {
        Sim::flushRequestLog();
        return InfoMgr::kStatusSuccess;
    });
}

// A caller that finds an entry point by name and casts the address gets no type check. These
// checks tie each definition to the pointer type in the ABI header, so changing a parameter or
// return type on one side alone stops the build.
static_assert(std::is_same<decltype(&InfoMgrInitStatus), PFN_InfoMgrInitStatus>::value, "InitStatus type");
static_assert(std::is_same<decltype(&InfoMgrOpenObject), PFN_InfoMgrOpenObject>::value, "OpenObject type");
static_assert(std::is_same<decltype(&InfoMgrCloseObject), PFN_InfoMgrCloseObject>::value, "CloseObject type");
static_assert(std::is_same<decltype(&InfoMgrEnumObject), PFN_InfoMgrEnumObject>::value, "EnumObject type");
static_assert(std::is_same<decltype(&InfoMgrGetObjectInfo), PFN_InfoMgrGetObjectInfo>::value, "GetObjectInfo type");
static_assert(std::is_same<decltype(&InfoMgrSetObjectInfo), PFN_InfoMgrSetObjectInfo>::value, "SetObjectInfo type");
static_assert(std::is_same<decltype(&InfoMgrControlObject), PFN_InfoMgrControlObject>::value, "ControlObject type");
static_assert(std::is_same<decltype(&InfoMgrUnregisterObject), PFN_InfoMgrUnregisterObject>::value, "Unregister type");
static_assert(std::is_same<decltype(&InfoMgrRegisterObject), PFN_InfoMgrRegisterObject>::value, "Register type");
static_assert(std::is_same<decltype(&InfoMgrLockObject), PFN_InfoMgrLockObject>::value, "LockObject type");
static_assert(std::is_same<decltype(&InfoMgrUnlockObject), PFN_InfoMgrUnlockObject>::value, "UnlockObject type");
