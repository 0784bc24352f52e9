// The binding against a library that lacks InfoMgrSetObjectInfo but has every later entry point.
#include "io/infomgr_binding.h"
#include "tests/io/library_load_counter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

// The entry points are bound in a fixed order that ends at the first one not found. Open, close
// and get come before the gap and reach the library; set is the gap, and control, unregister,
// register, lock and unlock come after it.
TEST(BindingPartial, EntryPointsBeforeTheMissingOneWorkAndTheRestStayUnboundThoughPresent) {
    EXPECT_EQ(InfoMgrInitStatus(), 0x4E4E0001u) << "the library's own status when its init entry was found";
    IMHANDLE root = nullptr;
    EXPECT_EQ(InfoMgrOpenObject(nullptr, InfoMgr::kClassLocalArrayControllers, &root, 0, 0),
              InfoMgr::kClassLocalArrayControllers);
    EXPECT_EQ(InfoMgrCloseObject(root), 0u);
    uint32_t size = 4;
    // The library answers with code plus size, 11 + 4 = 15, so this value can only come from a
    // forwarded call.
    EXPECT_EQ(InfoMgrGetObjectInfo(root, 11, 0, nullptr, &size), 15u);
    EXPECT_EQ(InfoMgrSetObjectInfo(root, InfoMgr::kSetRescanScsiBus, 0, nullptr, &size), InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrControlObject(root, InfoMgr::kControlBmic, 1, nullptr, &size, nullptr, 0),
              InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrUnregisterObject(1), InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrRegisterObject(1, 2, 3, 4), InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrLockObject(1, 2, 3), InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrUnlockObject(1, 2, 3), InfoMgr::kStatusNotBound);

    // They are unbound because the binding stopped at the gap, not because the library lacks them.
    void* library = dlopen("libtslimgr.so", RTLD_LAZY | RTLD_NOLOAD);
    // The handle refers to the library the binding has already mapped, so the lookups below ask
    // the same file that the binding asked.
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(dlsym(library, "InfoMgrSetObjectInfo"), nullptr);
    for (const char* later : {"InfoMgrControlObject", "InfoMgrUnregisterObject", "InfoMgrRegisterObject",
                              "InfoMgrLockObject", "InfoMgrUnlockObject"})
        EXPECT_NE(dlsym(library, later), nullptr) << later;
}

// Each test runs in a process of its own; run together, only the first attempt reports.
TEST(BindingPartial, TheMissingEntryPointIsReportedOnceWithTheLoadersReason) {
    const bool first = LibraryLoadCounter::loads() == 0;
    testing::internal::CaptureStderr();
    // Init runs twice inside the capture, so that a second report would show up as a second line.
    InfoMgrInitStatus();
    InfoMgrInitStatus();
    const std::string reported = testing::internal::GetCapturedStderr();
    if (!first) {
        EXPECT_EQ(reported, "");
        return;
    }
    const std::string lacks = "The management library libtslimgr.so lacks the entry point InfoMgrSetObjectInfo: ";
    // A compare result of 0 means that the text starts with this prefix. The loader's reason
    // follows it and contains the folder of the library, which depends on where the test runs, so
    // only the end of the path and the symbol are looked for.
    EXPECT_EQ(reported.compare(0, lacks.size(), lacks), 0) << reported;
    EXPECT_NE(reported.find("/libtslimgr.so: undefined symbol: InfoMgrSetObjectInfo\n"), std::string::npos) << reported;
    EXPECT_EQ(reported.find('\n'), reported.size() - 1) << "one line for both attempts";
}

TEST(BindingPartial, EveryInitAsksTheLoaderAgain) {
    int before = LibraryLoadCounter::loads();
    InfoMgrInitStatus();
    InfoMgrInitStatus();
    // An incomplete binding goes back to the loader on each init, hence two more loads for two
    // calls, whereas a complete one adds none.
    EXPECT_EQ(LibraryLoadCounter::loads(), before + 2);
    uint32_t size = 616;
    EXPECT_EQ(InfoMgrGetObjectInfo(nullptr, 1, 0, nullptr, &size), 617u) << "pointers bound earlier stay bound";
}
