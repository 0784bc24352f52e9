/*
 * Loads the management library at run time and forwards calls to it through function pointers that
 * all start out null. InfoMgrInitStatus is the only function that loads: it goes through
 * bindLibrary, loadLibrary and bind, which fill the pointers one by one. The other forwarding
 * functions only test their own pointer, so InfoMgrInitStatus has to be called first. Problems on
 * the way are written to standard error and otherwise show only as a pointer left null.
 */
#include "io/infomgr_binding.h"

#include <dlfcn.h>

#include <iostream>
#include <string>

#include "io/library_file_check.h"

namespace {

// The pointers are filled in the order they are declared here, so the last one is set only after
// all the others.
PFN_InfoMgrInitStatus sPfnInfoMgrInitStatus = nullptr;
PFN_InfoMgrOpenObject sPfnInfoMgrOpenObject = nullptr;
PFN_InfoMgrCloseObject sPfnInfoMgrCloseObject = nullptr;
PFN_InfoMgrEnumObject sPfnInfoMgrEnumObject = nullptr;
PFN_InfoMgrGetObjectInfo sPfnInfoMgrGetObjectInfo = nullptr;
PFN_InfoMgrSetObjectInfo sPfnInfoMgrSetObjectInfo = nullptr;
PFN_InfoMgrControlObject sPfnInfoMgrControlObject = nullptr;
PFN_InfoMgrUnregisterObject sPfnInfoMgrUnregisterObject = nullptr;
PFN_InfoMgrRegisterObject sPfnInfoMgrRegisterObject = nullptr;
PFN_InfoMgrLockObject sPfnInfoMgrLockObject = nullptr;
PFN_InfoMgrUnlockObject sPfnInfoMgrUnlockObject = nullptr;

// Every later attempt asks the loader again; a problem is reported once, and again only when it
// changes, on standard error so that the program's own output stays as it is.
void reportProblem(const std::string& problem) {
    // Remembers only the latest text: the problems A, A, B, A give three lines, A, B and A.
    static std::string sReported;
    if (problem == sReported) return;
    sReported = problem;
    std::cerr << "The management library " << InfoMgr::kLibraryName << " " << problem << std::endl;
}

std::string loaderReason() {
    // dlerror hands out a pending error once and then returns null, and a std::string must not be
    // built from null.
    const char* reason = dlerror();
    return reason ? reason : "no reason given";
}

// Stores the symbol only when it was found, so a failed lookup leaves the pointer as it was.
template <class Pointer>
bool bind(void* library, const char* name, Pointer& pointer) {
    // Drops any older error, so that the reason reported below belongs to this lookup.
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol) {
        reportProblem(std::string("lacks the entry point ") + name + ": " + loaderReason());
        return false;
    }
    pointer = reinterpret_cast<Pointer>(symbol);
    return true;
}

// A truncated file is refused before the loader maps it where the loader's choice is known
// beforehand, and otherwise before any of its code is called.
void* loadLibrary() {
    // Empty when it cannot be told beforehand which file the loader will take; the check then
    // waits until after dlopen.
    const std::string expected = LibraryFileCheck::fileBeforeLoaderCache(InfoMgr::kLibraryName);
    std::string damage = expected.empty() ? "" : LibraryFileCheck::truncation(expected);
    void* library = nullptr;
    if (damage.empty()) {
        // With lazy binding, functions the library itself needs are resolved at their first call
        // and not here.
        library = dlopen(InfoMgr::kLibraryName, RTLD_LAZY);
        if (!library) {
            reportProblem("could not be loaded: " + loaderReason());
            return nullptr;
        }
        // Checks the file the loader really mapped, which covers the case where no file was known
        // beforehand.
        damage = LibraryFileCheck::truncation(LibraryFileCheck::loadedFile(library));
    }
    if (damage.empty()) return library;
    reportProblem("could not be loaded: " + damage);
    return nullptr;
}

// Looks the entry points up in a fixed order and stops at the first missing
// one. The library handle is dropped on purpose: the library stays loaded.
void bindLibrary() {
    void* library = loadLibrary();
    if (!library) return;
    // The result of the chain is dropped, since the pointers themselves record it. If
    // InfoMgrSetObjectInfo were missing on the first attempt, the five before it would be set and
    // it and the five after it would stay null.
    bind(library, "InfoMgrInitStatus", sPfnInfoMgrInitStatus) &&
        bind(library, "InfoMgrOpenObject", sPfnInfoMgrOpenObject) &&
        bind(library, "InfoMgrCloseObject", sPfnInfoMgrCloseObject) &&
        bind(library, "InfoMgrEnumObject", sPfnInfoMgrEnumObject) &&
        bind(library, "InfoMgrGetObjectInfo", sPfnInfoMgrGetObjectInfo) &&
        bind(library, "InfoMgrSetObjectInfo", sPfnInfoMgrSetObjectInfo) &&
        bind(library, "InfoMgrControlObject", sPfnInfoMgrControlObject) &&
        bind(library, "InfoMgrUnregisterObject", sPfnInfoMgrUnregisterObject) &&
        bind(library, "InfoMgrRegisterObject", sPfnInfoMgrRegisterObject) &&
        bind(library, "InfoMgrLockObject", sPfnInfoMgrLockObject) &&
        bind(library, "InfoMgrUnlockObject", sPfnInfoMgrUnlockObject);
}

}  // namespace

IMSTATUS InfoMgrInitStatus() {
    // The last pointer stands for the whole set: while it is null each call tries to load again,
    // and once it is set the loader is not asked any more.
    if (!sPfnInfoMgrUnlockObject) bindLibrary();
    // After an incomplete binding this pointer may be set while later ones are not. The library's
    // own status is then returned, and the functions without an entry point answer
    // kStatusNotBound.
    if (!sPfnInfoMgrInitStatus) return InfoMgr::kStatusLibraryMissing;
    return sPfnInfoMgrInitStatus();
}

IMSTATUS InfoMgrOpenObject(IMHANDLE parent, uint32_t objectClass, IMHANDLE* outHandle, uintptr_t reserved1,
                           uintptr_t reserved2) {
    // ClassRoot sees this status as a failed open, so its isOpen is false and nothing is closed
    // later.
    if (!sPfnInfoMgrOpenObject) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrOpenObject(parent, objectClass, outHandle, reserved1, reserved2);
}

IMSTATUS InfoMgrCloseObject(IMHANDLE handle) {
    if (!sPfnInfoMgrCloseObject) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrCloseObject(handle);
}

IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild,
                           uintptr_t reserved1, uintptr_t reserved2) {
    // Not the end-of-list status, so forEachChild counts it as a failed index and gives up after
    // 64 in a row.
    if (!sPfnInfoMgrEnumObject) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrEnumObject(parent, enumerationCode, index, outChild, reserved1, reserved2);
}

IMSTATUS InfoMgrGetObjectInfo(IMHANDLE handle, uint32_t infoCode, uint32_t reserved, void* buffer,
                              uint32_t* inOutSize) {
    // The buffer and the size word stay untouched in this case, so only the status tells the
    // caller that nothing was read.
    if (!sPfnInfoMgrGetObjectInfo) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrGetObjectInfo(handle, infoCode, reserved, buffer, inOutSize);
}

IMSTATUS InfoMgrSetObjectInfo(IMHANDLE handle, uint32_t setCode, uint32_t reserved, void* buffer, uint32_t* inOutSize) {
    if (!sPfnInfoMgrSetObjectInfo) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrSetObjectInfo(handle, setCode, reserved, buffer, inOutSize);
}

IMSTATUS InfoMgrControlObject(IMHANDLE handle, uint32_t controlCode, uint32_t direction, void* record,
                              uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    if (!sPfnInfoMgrControlObject) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrControlObject(handle, controlCode, direction, record, inOutRecordSize, reserved1, reserved2);
}

IMSTATUS InfoMgrUnregisterObject(uint32_t word1) {
    if (!sPfnInfoMgrUnregisterObject) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrUnregisterObject(word1);
}

IMSTATUS InfoMgrRegisterObject(uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4) {
    if (!sPfnInfoMgrRegisterObject) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrRegisterObject(word1, word2, word3, word4);
}

IMSTATUS InfoMgrLockObject(uint32_t word1, uint32_t word2, uint32_t word3) {
    if (!sPfnInfoMgrLockObject) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrLockObject(word1, word2, word3);
}

IMSTATUS InfoMgrUnlockObject(uint32_t word1, uint32_t word2, uint32_t word3) {
    // The same null pointer makes the next InfoMgrInitStatus try the binding again.
    if (!sPfnInfoMgrUnlockObject) return InfoMgr::kStatusNotBound;
    return sPfnInfoMgrUnlockObject(word1, word2, word3);
}

// Answers the same whether or not the library is bound, and writes no file.
IMSTATUS InfoMgrSaveCache(IMHANDLE, const char*) { return InfoMgr::kStatusNotSupported; }

IMSTATUS InfoMgrRestoreCache(const char*) { return InfoMgr::kStatusNotSupported; }
