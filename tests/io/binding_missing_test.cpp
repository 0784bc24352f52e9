// The binding when no management library can be found.
#include "io/fibrehbaiterator.h"
#include "io/infomgr_binding.h"
#include "io/localarraycontrolleriterator.h"
#include "io/logicaldriveiterator.h"
#include "tests/io/library_load_counter.h"

#include <gtest/gtest.h>

// Two outcomes are kept apart: init says that the library is missing, while the forwarding calls
// say only that they are not bound, whatever handle or arguments they get.
TEST(BindingMissing, InitReportsTheMissingLibraryAndCallsAreUnbound) {
    EXPECT_EQ(InfoMgrInitStatus(), InfoMgr::kStatusLibraryMissing);
    IMHANDLE root = nullptr;
    EXPECT_EQ(InfoMgrOpenObject(nullptr, InfoMgr::kClassLocalArrayControllers, &root, 0, 0), InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrCloseObject(root), InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrEnumObject(root, InfoMgr::kEnumHostDevices, 0, &root, 0, 0), InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrControlObject(root, InfoMgr::kControlBmic, 1, nullptr, nullptr, nullptr, 0),
              InfoMgr::kStatusNotBound);
    EXPECT_EQ(InfoMgrUnlockObject(0, 0, 0), InfoMgr::kStatusNotBound);
}

// Each test runs in a process of its own; run together, only the first attempt reports.
TEST(BindingMissing, TheLoadersReasonIsReportedOnceOnStandardError) {
    // This has to be read before the first init, because a failed attempt raises the counter as
    // well.
    const bool first = LibraryLoadCounter::loads() == 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(InfoMgrInitStatus(), InfoMgr::kStatusLibraryMissing);
    // Both attempts fall inside one capture, so a repeated message would make the text longer than
    // the single line expected.
    EXPECT_EQ(InfoMgrInitStatus(), InfoMgr::kStatusLibraryMissing);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              first ? "The management library libtslimgr.so could not be loaded: libtslimgr.so: cannot open shared "
                      "object file: No such file or directory\n"
                    : "");
}

TEST(BindingMissing, EveryInitTriesToLoadAgain) {
    // The count is compared with its value on entry, since other tests in the same process may
    // already have tried.
    int before = LibraryLoadCounter::loads();
    EXPECT_EQ(InfoMgrInitStatus(), InfoMgr::kStatusLibraryMissing);
    EXPECT_EQ(LibraryLoadCounter::loads(), before + 1);
}

TEST(BindingMissing, IteratorsListNothing) {
    EXPECT_EQ(LocalArrayControllerIterator().count(), 0u);
    EXPECT_EQ(FibreHBAIterator().count(), 0u);
    // The address of a local gives a non-null controller handle, so the empty list cannot be put
    // down to a null one.
    int controller = 0;
    EXPECT_EQ(LogicalDriveIterator(&controller).count(), 0u);
}
