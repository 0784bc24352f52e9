// The binding against a library that has every entry point.
#include "io/infomgr_binding.h"
#include "io/library_file_check.h"
#include "tests/io/library_load_counter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Tests may share one process and the binding outlives each of them, so the checks start from the
// load count found on entry. In a fresh process it goes from 0 to 1; if an earlier test has
// already bound the library, it must stay where it was.
TEST(BindingComplete, LoadsTheBareNameLazilyOnceAndReportsTheLibrarysStatus) {
    int before = LibraryLoadCounter::loads();
    if (before == 0) {
        EXPECT_EQ(InfoMgrOpenObject(nullptr, InfoMgr::kClassLocalArrayControllers, nullptr, 0, 0),
                  InfoMgr::kStatusNotBound)
            << "nothing is bound before the first InfoMgrInitStatus";
    }
    EXPECT_EQ(InfoMgrInitStatus(), 0x4E4E0001u);
    EXPECT_EQ(LibraryLoadCounter::loads(), before == 0 ? 1 : before);
    EXPECT_EQ(LibraryLoadCounter::lastFlags(), RTLD_LAZY);
    EXPECT_EQ(InfoMgrInitStatus(), 0x4E4E0001u);
    EXPECT_EQ(LibraryLoadCounter::loads(), before == 0 ? 1 : before) << "a complete binding is not asked for again";
}

TEST(BindingComplete, ForwardsEveryCallWithItsArgumentsInOrder) {
    InfoMgrInitStatus();
    IMHANDLE root = nullptr;
    EXPECT_EQ(InfoMgrOpenObject(nullptr, InfoMgr::kClassFibreHostBusAdapters, &root, 0, 0),
              InfoMgr::kClassFibreHostBusAdapters);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(InfoMgrCloseObject(root), 0u);
    EXPECT_EQ(InfoMgrEnumObject(root, InfoMgr::kEnumHostDevices, 0, nullptr, 0, 0), InfoMgr::kStatusNoMoreObjects);
    EXPECT_EQ(InfoMgrEnumObject(root, InfoMgr::kEnumHostDevices, 1, nullptr, 0, 0), 0x4E4E0003u);
    // The status that comes back is the information code plus the size read through the pointer, 1
    // + 616 = 617, which shows that both reached the library.
    uint32_t size = 616;
    EXPECT_EQ(InfoMgrGetObjectInfo(root, 1, 0, nullptr, &size), 617u);
    EXPECT_EQ(InfoMgrSetObjectInfo(root, InfoMgr::kSetRescanScsiBus, 0, nullptr, &size), InfoMgr::kSetRescanScsiBus);
    EXPECT_EQ(InfoMgrControlObject(root, InfoMgr::kControlBmic, 2, nullptr, &size, nullptr, 0), 0x8003u);
    EXPECT_EQ(InfoMgrUnregisterObject(7), 7u);
    // Each argument appears as one decimal digit of the answer, so swapping the first two would
    // give 2134. Unlock answers 124 where lock answers 123 for the same arguments, which tells
    // those two entry points apart.
    EXPECT_EQ(InfoMgrRegisterObject(1, 2, 3, 4), 1234u);
    EXPECT_EQ(InfoMgrLockObject(1, 2, 3), 123u);
    EXPECT_EQ(InfoMgrUnlockObject(1, 2, 3), 124u);
}

TEST(BindingComplete, CacheFilesAreNotSupportedWhateverTheArguments) {
    InfoMgrInitStatus();
    int object = 0;
    EXPECT_EQ(InfoMgrSaveCache(&object, "/tmp/cache"), InfoMgr::kStatusNotSupported);
    EXPECT_EQ(InfoMgrSaveCache(nullptr, nullptr), InfoMgr::kStatusNotSupported);
    EXPECT_EQ(InfoMgrRestoreCache("/tmp/cache"), InfoMgr::kStatusNotSupported);
    EXPECT_EQ(InfoMgrRestoreCache(nullptr), InfoMgr::kStatusNotSupported);
}

TEST(BindingComplete, AWholeLibraryLoadsWithoutAReport) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(InfoMgrInitStatus(), 0x4E4E0001u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The library folder is the only one on the search path before the loader's cache.
TEST(BindingComplete, TheFileTheLoaderTakesIsKnownBeforeItIsMapped) {
    // LD_LIBRARY_PATH must be set and name a single folder without a trailing slash: its whole
    // value becomes the front of the expected path, and a string cannot be built from the null
    // that getenv returns for an unset variable.
    const std::string expected = std::string(std::getenv("LD_LIBRARY_PATH")) + "/libtslimgr.so";
    EXPECT_EQ(LibraryFileCheck::fileBeforeLoaderCache("libtslimgr.so"), expected);
    EXPECT_EQ(LibraryFileCheck::fileBeforeLoaderCache("libkdx-nowhere.so"), "");
    InfoMgrInitStatus();
    // RTLD_NOLOAD maps nothing and yields a handle only for a library already in the process, so a
    // non-null result is the one the binding loaded.
    void* library = dlopen("libtslimgr.so", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(LibraryFileCheck::loadedFile(library), expected) << "the loader took the file foreseen";
}
