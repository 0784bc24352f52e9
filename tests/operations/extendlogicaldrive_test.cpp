// Extending a logical drive: the largest size its capability tree offers, the reasons it is
// refused, the request taken as that size within its mebibyte, and the record written.
#include <gtest/gtest.h>

#include "operations/writeextendlogicaldrive.h"
#include "tests/operations/transformation_tree.h"

namespace {

using namespace TransformationTesting;
using Operations::WriteExtendLogicalDrive;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

// Sets up a RAID 5 drive with free space behind it, in round numbers that let the largest size be
// worked out by hand.
class ExtendLogicalDrive : public TransformableArray {
protected:
    // RAID 5 over three drives occupying 3,000,000 blocks, with 3,000,000 free behind it.
    DevicePtr raid5(unsigned char sectors = 32, unsigned long long useable = 1998400) {
        array({0, 1, 2}, {0}, 10000000);
        // Free blocks are counted over the whole array: 1,000,000 on each of its three drives.
        publish(*tree.array, A::ATTR_NAME_FREE_BLOCKS, 3000000ull);
        // The logical drive ends at this offset on each drive, so the free space follows it
        // directly.
        publish(*tree.array, A::ATTR_NAME_NEXT_DATA_OFFSET, 1000000ull);
        LogicalDriveSpec layout{0, LD::ATTR_VALUE_RAID_5, 0, 1000000, useable, 512, 1};
        layout.sectors = sectors;
        DevicePtr drive = tree.addLogicalDrive(layout);
        // The total includes parity, 3 * 1,000,000, unlike the useable size given in the layout.
        publish(*drive, LD::ATTR_NAME_TOTAL_BLOCKS, 3000000ull);
        publish(*drive, LD::ATTR_NAME_STATUS, Common::string(LD::ATTR_VALUE_STATUS_OK));
        return drive;
    }
    // Returns null when the tree has no class to offer, so callers must check before they read
    // attributes from it.
    CapabilityPtr sizesOf(const DevicePtr& drive) {
        const std::vector<CapabilityPtr> classes = childrenOf(WriteExtendLogicalDrive().getCapabilityPtr(drive));
        return classes.empty() ? CapabilityPtr() : classes.at(0);
    }
    std::string filterReason(const DevicePtr& drive) {
        return reasonOf(WriteExtendLogicalDrive().pFilter()->apply(drive));
    }
};

// Used and free space give 6,000,000 / 3 = 2,000,000 blocks per drive, or 3906 whole stripes of
// 512. Two data drives then hold 3,999,744 blocks, and 490 cylinders of 8160 make 3,998,400.
TEST_F(ExtendLogicalDrive, OffersUpToWholeStripesAndCylindersOfTheSpace) {
    const CapabilityPtr sizes = sizesOf(raid5());
    ASSERT_TRUE(sizes.get() != nullptr);
    EXPECT_EQ(LD::ATTR_NAME_USEABLE_BLOCKS, attributeOf(*sizes, CAP::ATTR_NAME_ATTRIBUTE_NAME));
    EXPECT_EQ("3998400", attributeOf(*sizes, CAP::ATTR_NAME_MAXIMUM_VALUE));
    EXPECT_EQ("1998400", attributeOf(*sizes, CAP::ATTR_NAME_MINIMUM_VALUE));
    // Only the two ends are listed: the present size, marked current, and the largest, marked
    // default.
    const std::vector<CapabilityPtr> values = childrenOf(sizes);
    ASSERT_EQ(2u, values.size());
    EXPECT_EQ("1998400", valueOf(values[0], LD::ATTR_NAME_USEABLE_BLOCKS));
    EXPECT_TRUE(isCurrent(values[0]));
    EXPECT_FALSE(isDefault(values[0]));
    EXPECT_EQ("3998400", valueOf(values[1], LD::ATTR_NAME_USEABLE_BLOCKS));
    EXPECT_TRUE(isDefault(values[1]));
    EXPECT_FALSE(isCurrent(values[1]));
}

// A cylinder is now 255 * 63 = 16,065 blocks, and 248 of them fit into 3,999,744.
TEST_F(ExtendLogicalDrive, SixtyThreeSectorsRoundToTheirCylinders) {
    EXPECT_EQ("3984120", attributeOf(*sizesOf(raid5(63)), CAP::ATTR_NAME_MAXIMUM_VALUE));
}

// Free blocks are still published, but the drive already has the size they would allow, so there
// is nothing to extend to.
TEST_F(ExtendLogicalDrive, ADriveAtItsLargestIsNotOffered) {
    const DevicePtr drive = raid5(32, 3998400);
    EXPECT_TRUE(sizesOf(drive).get() == nullptr);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE, filterReason(drive));
}

TEST_F(ExtendLogicalDrive, AnArrayWithoutFreeBlocksOffersNothing) {
    const DevicePtr drive = raid5();
    // A missing count is taken as no space, not as an error.
    tree.array->Clear(A::ATTR_NAME_FREE_BLOCKS);
    EXPECT_TRUE(sizesOf(drive).get() == nullptr);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE, filterReason(drive));
}

TEST_F(ExtendLogicalDrive, RefusalsNameTheirReason) {
    const DevicePtr drive = raid5();
    // An empty text means available in these tests.
    EXPECT_EQ("", filterReason(drive));
    publish(*tree.array, A::ATTR_NAME_IS_ARRAY_TRANSFORMING, Common::string(A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE));
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING, filterReason(drive));
    tree.transformationCache(0);
    // Both obstacles now exist, and the transforming array is still the one named; lifting it
    // below uncovers the other.
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING, filterReason(drive)) << "the first reason";
    publish(*tree.array, A::ATTR_NAME_IS_ARRAY_TRANSFORMING, Common::string(A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_FALSE));
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO, filterReason(drive));
}

// Requests and the cylinders of 8,160 blocks the record then gives the drive.
struct Request {
    const char* blocks;
    unsigned int cylinders;
};

class ExtendRequest : public ExtendLogicalDrive, public ::testing::WithParamInterface<Request> {};

// In units of 2,048 blocks, 3,998,000 and the largest size both fall in unit 1952, so the largest
// is used. Rounding the request itself down would give only 489 cylinders. 3,997,000 falls in unit
// 1951 and is rounded on its own.
TEST_P(ExtendRequest, WithinTheLargestSizesMebibyteTheLargestSizeIsTaken) {
    const DevicePtr drive = raid5();
    const Core::OperationReturn result =
        perform(drive, Common::shared_ptr<Core::DeviceOperation>(new WriteExtendLogicalDrive()),
                {{LD::ATTR_NAME_USEABLE_BLOCKS, GetParam().blocks}});
    EXPECT_TRUE(result);
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(GetParam().cylinders, field(changes[0].bytes, 30, 2));  // wMaxCylinders
    EXPECT_EQ(0u, field(changes[0].bytes, 16, 8));                    // no big-block count
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtendRequest,
                         ::testing::Values(Request{"3998000", 490},    // same unit of 2,048 as 3,998,400
                                           Request{"3997000", 489}));  // one unit lower: as asked, whole cylinders

// There is no fallback to the default size: without the argument the operation stops before the
// change record is sent.
TEST_F(ExtendLogicalDrive, ASizeLeftOutIsAskedFor) {
    const DevicePtr drive = raid5();
    const Core::OperationReturn result =
        perform(drive, Common::shared_ptr<Core::DeviceOperation>(new WriteExtendLogicalDrive()), {});
    EXPECT_EQ(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_TRUE(sentWith(0x54).empty());
}

}  // namespace
