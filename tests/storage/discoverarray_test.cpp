// How array discovery groups logical drives into arrays: merged on shared data drives only, kept
// apart when only the tree knows them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "storage/discoverarray.h"

namespace {

using Operations::_ArrayInfo;
using Operations::DiscoverArray;

// Feeds hand-made entries one at a time to AddArrayInfoToList and checks the list that results.
// The helper below builds an entry from drive numbers, and this one turns a map back into numbers
// in ascending order, so expected values are written sorted whatever order the bits were set in.
// The list carries over from call to call, so the order of the calls is part of what each test
// checks.
std::vector<unsigned int> bits(const DriveMap& map) {
    std::vector<unsigned int> set;
    for (unsigned int n = 0; n < map.size(); ++n)
        if (map.test(n)) set.push_back(n);
    return set;
}

// Only the named bits are set, so the comparisons of whole sets rely on a new entry starting with
// empty maps.
_ArrayInfo logicalDrive(unsigned int number, std::initializer_list<unsigned int> data,
                        std::initializer_list<unsigned int> spares = {}) {
    _ArrayInfo info;
    info.logicalDrives.set(number, true);
    for (unsigned int n : data) info.dataDrives.set(n, true);
    for (unsigned int n : spares) info.spareDrives.set(n, true);
    return info;
}

TEST(ArrayInfoMerge, LogicalDrivesSharingADataDriveFormOneArrayInTheOrderOfTheirFirstDrive) {
    DiscoverArray::ArrayInfoList list;
    DiscoverArray::AddArrayInfoToList(logicalDrive(0, {0, 1}), list, false);
    DiscoverArray::AddArrayInfoToList(logicalDrive(1, {2, 3}), list, false);
    // Drive 1 is already in the first entry, so logical drive 2 joins it and brings drive 4: {0,
    // 1} becomes {0, 1, 4}, while {2, 3} stays apart.
    DiscoverArray::AddArrayInfoToList(logicalDrive(2, {1, 4}), list, false);
    // ASSERT stops the test here on a wrong count, as the second entry is dereferenced below.
    ASSERT_EQ(list.size(), 2u);
    const _ArrayInfo& first = *list.begin();
    EXPECT_EQ(bits(first.logicalDrives), (std::vector<unsigned int>{0, 2}));
    EXPECT_EQ(bits(first.dataDrives), (std::vector<unsigned int>{0, 1, 4}));
    const _ArrayInfo& second = *(++list.begin());
    EXPECT_EQ(bits(second.logicalDrives), (std::vector<unsigned int>{1}));
    EXPECT_EQ(bits(second.dataDrives), (std::vector<unsigned int>{2, 3}));
}

// The entry found first, not the one holding the lowest drive, takes a logical drive that shares
// drives with several; the drives it gained lead later logical drives to it as well.
TEST(ArrayInfoMerge, ALogicalDriveSharingDrivesWithSeveralArraysJoinsTheEarliest) {
    DiscoverArray::ArrayInfoList list;
    DiscoverArray::AddArrayInfoToList(logicalDrive(0, {5, 6}), list, false);
    DiscoverArray::AddArrayInfoToList(logicalDrive(1, {1, 2}), list, false);
    // Shares 5 with the first entry and 2 with the second. It joins the first, which gains 2 and
    // 9, and the two entries are not fused: drive 2 is now in both.
    DiscoverArray::AddArrayInfoToList(logicalDrive(2, {2, 5, 9}), list, false);
    DiscoverArray::AddArrayInfoToList(logicalDrive(3, {9}), list, false);
    // Drive 2 alone matches both entries by now, and the earlier one takes it.
    DiscoverArray::AddArrayInfoToList(logicalDrive(4, {2}), list, false);
    ASSERT_EQ(list.size(), 2u);
    const _ArrayInfo& first = *list.begin();
    EXPECT_EQ(bits(first.logicalDrives), (std::vector<unsigned int>{0, 2, 3, 4}));
    EXPECT_EQ(bits(first.dataDrives), (std::vector<unsigned int>{2, 5, 6, 9}));
    const _ArrayInfo& second = *(++list.begin());
    EXPECT_EQ(bits(second.logicalDrives), (std::vector<unsigned int>{1}));
    EXPECT_EQ(bits(second.dataDrives), (std::vector<unsigned int>{1, 2}));
}

TEST(ArrayInfoMerge, ASharedSpareDoesNotJoinTwoArrays) {
    DiscoverArray::ArrayInfoList list;
    // Spare 5 is common to both logical drives, but their data drives {0, 1} and {2, 3} do not
    // meet, so two entries remain.
    DiscoverArray::AddArrayInfoToList(logicalDrive(0, {0, 1}, {5}), list, false);
    DiscoverArray::AddArrayInfoToList(logicalDrive(1, {2, 3}, {5}), list, false);
    EXPECT_EQ(list.size(), 2u);
}

TEST(ArrayInfoMerge, AnArrayOnlyTheTreeKnowsIsDroppedOnceALogicalDriveUsesItsDrives) {
    DiscoverArray::ArrayInfoList list;
    DiscoverArray::AddArrayInfoToList(logicalDrive(0, {0, 1}), list, false);
    // No logical drive is set here, and the last argument is true for such an entry. Drive 1 is
    // taken, so the whole entry is dropped and drive 6 is not added to the first.
    _ArrayInfo created;
    created.dataDrives.set(1, true);
    created.dataDrives.set(6, true);
    DiscoverArray::AddArrayInfoToList(created, list, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(bits((*list.begin()).dataDrives), (std::vector<unsigned int>{0, 1}));

    // Drive 6 is still free because the dropped entry left nothing behind, so {5, 6} becomes a
    // second entry.
    _ArrayInfo apart;
    apart.dataDrives.set(5, true);
    apart.dataDrives.set(6, true);
    DiscoverArray::AddArrayInfoToList(apart, list, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(bits((*(++list.begin())).dataDrives), (std::vector<unsigned int>{5, 6}));
}

}  // namespace
