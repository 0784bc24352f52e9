// Expanding an array: the ways and drive counts its capability tree offers, the reasons it is
// refused, and the change record the added drives produce.
#include <gtest/gtest.h>

#include "operations/writeexpandarray.h"
#include "tests/operations/transformation_tree.h"

namespace {

using namespace TransformationTesting;
using Operations::WriteExpandArray;
namespace CM = Interface::ConfigMod::Array;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
// The argument name for an added drive; a request repeats it once for each drive.
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;

// Builds an array with one logical drive, then candidate drives around it. Each query below makes
// a new operation, so it sees the tree as it stands at that moment and a test can change a value
// and ask again.
class ExpandArray : public TransformableArray {
protected:
    // Three data drives holding one RAID 5 logical drive.
    void raid5OnThree(unsigned short stripe = 128) {
        // The logical drive is number 4. It takes 12288 blocks on each drive, and the two drives'
        // worth of data, 24576 blocks, is cut to 24480, which is three cylinders of 8160.
        array({0, 1, 2}, {4});
        tree.addLogicalDrive({4, LD::ATTR_VALUE_RAID_5, 0, 12288, 24480, stripe, 1});
    }
    // Six data drives holding one RAID 50 logical drive of two parity groups.
    void raid50OnSix() {
        // Two of the six drives' worth goes to parity, one per group, which leaves 4 * 12288 =
        // 49152 blocks for data.
        array({0, 1, 2, 3, 4, 5}, {0});
        tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_50, 0, 12288, 49152, 128, 2, 2});
    }
    // The default size equals the array's blocks per drive, so these drives fit unless a test asks
    // for fewer blocks. Drive 3 is later named by the identifier "PD3".
    void unassigned(std::initializer_list<unsigned int> numbers, unsigned long long blocks = 100000) {
        for (unsigned int n : numbers) physicalDrive(n, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, blocks);
    }
    CapabilityPtr capabilities() { return WriteExpandArray().getCapabilityPtr(tree.array); }
    std::string filterReason() { return reasonOf(WriteExpandArray().pFilter()->apply(tree.array)); }
    bool available() { return WriteExpandArray().pFilter()->apply(tree.array); }
};

// Each rejected drive fails on one point: drive 5 is a single block short, drive 6 is large enough
// but SATA, and drive 7 is a spare.
TEST_F(ExpandArray, OffersUnassignedDrivesOfTheArraysInterfaceAndAtLeastItsSize) {
    raid5OnThree();
    unassigned({3});
    unassigned({4}, 100000);  // exactly the array's blocks per drive
    unassigned({5}, 99999);
    physicalDrive(6, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, 200000, "SATA");
    physicalDrive(7, PD::ATTR_VALUE_DRIVE_TYPE_SPARE, 200000);

    const std::vector<Offer> offers = offersOf(capabilities(), CM::ATTR_NAME_EXPAND_TYPE);
    // RAID 5 has no separate parity groups to add, so spreading over the new drives is the only
    // way offered.
    ASSERT_EQ(1u, offers.size());
    EXPECT_EQ(CM::ATTR_VALUE_EXPAND_TYPE_ORIGINAL, offers[0].type);
    EXPECT_TRUE(offers[0].isDefault);
    EXPECT_EQ("1", offers[0].minimum);
    EXPECT_EQ("2", offers[0].maximum);
    EXPECT_EQ("1", offers[0].increment);
    EXPECT_EQ((std::vector<std::string>{"PD3", "PD4"}), offers[0].drives);
    EXPECT_TRUE(available());
}

// The limit counts all drives of the stripe, parity included: 640 / 128 = 5, less the three
// already there, leaves two to add. The list still names all five that fit, so its length must not
// be taken for the maximum.
TEST_F(ExpandArray, TheSafeFullStripeCountsFewerDrivesThanItLists) {
    raid5OnThree(128);
    unassigned({3, 4, 5, 6, 7});
    tree.unitPtr->ReceivePrivateAttribute(
        Core::PrivateAttribute(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, Common::Any(640ull)));

    const std::vector<Offer> offers = offersOf(capabilities(), CM::ATTR_NAME_EXPAND_TYPE);
    ASSERT_EQ(1u, offers.size());
    EXPECT_EQ("2", offers[0].maximum);  // 5 drives of 128 blocks reach 640
    EXPECT_EQ(5u, offers[0].drives.size());
}

// Spreading must give both groups the same number of drives, hence steps of 2; a new group must
// match the present ones of three drives, hence steps of 3. Minimum and maximum are not rounded to
// the step: both ways report 1 and 4.
TEST_F(ExpandArray, ParityGroupsAreSpreadOrAddedWhole) {
    raid50OnSix();
    unassigned({6, 7, 8, 9});
    const std::vector<Offer> offers = offersOf(capabilities(), CM::ATTR_NAME_EXPAND_TYPE);
    ASSERT_EQ(2u, offers.size());
    EXPECT_EQ(CM::ATTR_VALUE_EXPAND_TYPE_ORIGINAL, offers[0].type);
    EXPECT_TRUE(offers[0].isDefault);
    EXPECT_EQ("2", offers[0].increment);
    EXPECT_EQ(CM::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS, offers[1].type);
    EXPECT_FALSE(offers[1].isDefault);
    EXPECT_EQ("3", offers[1].increment);
    for (const Offer& offer : offers) {
        EXPECT_EQ("1", offer.minimum);
        EXPECT_EQ("4", offer.maximum);
    }
}

// The attribute takes away the adding of groups but not the spreading. As one way is left, the
// root carries no reason.
TEST_F(ExpandArray, WithoutMultipleParityGroupsOnlyTheGroupsSpread) {
    raid50OnSix();
    privateText(*tree.controllerPtr, AC::ATTR_NAME_MPG_SUPPORTED, AC::ATTR_VALUE_MPG_SUPPORTED_FALSE);
    unassigned({6, 7, 8, 9});
    const std::vector<Offer> offers = offersOf(capabilities(), CM::ATTR_NAME_EXPAND_TYPE);
    ASSERT_EQ(1u, offers.size());
    EXPECT_EQ("2", offers[0].increment);
    EXPECT_EQ("", reasonOf(*capabilities()));
}

// One drive is too few for either way, as spreading takes two and a new group three. The root is
// still returned, without children but with the reason, and the filter gives the same one.
TEST_F(ExpandArray, OneDriveCannotGrowTwoParityGroups) {
    raid50OnSix();
    unassigned({6});
    const CapabilityPtr root = capabilities();
    EXPECT_TRUE(childrenOf(root).empty());
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ENOUGH_DRIVES_FOR_PARITY_GROUPS, reasonOf(*root));
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ENOUGH_DRIVES_FOR_PARITY_GROUPS, filterReason());
}

TEST_F(ExpandArray, ASafeFullStripeThatLeavesTooFewDrivesForTheGroupsRefuses) {
    raid50OnSix();
    unassigned({6, 7, 8, 9});
    // 64 blocks per group and drive: 448 blocks allow seven drives, one added, and two groups need two.
    tree.unitPtr->ReceivePrivateAttribute(
        Core::PrivateAttribute(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, Common::Any(448ull)));
    const CapabilityPtr root = capabilities();
    EXPECT_TRUE(childrenOf(root).empty());
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ENOUGH_DRIVES_FOR_PARITY_GROUPS, reasonOf(*root));
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ENOUGH_DRIVES_FOR_PARITY_GROUPS, filterReason());
    // Sending the attribute again replaces the limit: 512 / 64 = 8 drives, so two may be added,
    // which is enough for two groups.
    tree.unitPtr->ReceivePrivateAttribute(
        Core::PrivateAttribute(SS::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, Common::Any(512ull)));
    EXPECT_EQ(2u, offersOf(capabilities(), CM::ATTR_NAME_EXPAND_TYPE).size());
    EXPECT_TRUE(available());
}

// Each case breaks one condition of an expandable RAID 5 array with two suitable drives.
struct Refusal {
    // Printed with a failure, to tell which condition was broken.
    const char* what;
    // Receives the fixture as well as the tree because the drive limit is set on the fixture.
    void (*breakIt)(ArrayTree& tree, TransformableArray& fixture);
    const char* reason;
};

class ExpandRefusal : public ExpandArray, public ::testing::WithParamInterface<Refusal> {};

// Before the break, drives 3 and 4 make the array expandable, so the reason found must come from
// the one change. The break has to come last, to override what the setup published.
TEST_P(ExpandRefusal, GivesTheFirstReasonThatApplies) {
    raid5OnThree();
    unassigned({3, 4});
    GetParam().breakIt(tree, *this);
    EXPECT_FALSE(available()) << GetParam().what;
    EXPECT_EQ(GetParam().reason, filterReason()) << GetParam().what;
}

void noTransformationMemory(ArrayTree& tree, TransformableArray&) { tree.transformationCache(0); }
void transforming(ArrayTree& tree, TransformableArray&) {
    publish(*tree.array, A::ATTR_NAME_IS_ARRAY_TRANSFORMING, Common::string(A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE));
}
void arrayNotOk(ArrayTree& tree, TransformableArray&) {
    publish(*tree.array, A::ATTR_NAME_STATUS, Common::string("ATTR_VALUE_STATUS_FAILED"));
}
// The second logical drive begins at block 12288, right behind the first, with 100 blocks on each
// of three drives. Only this drive is failed; the array's own status is left alone.
void failedLogicalDrive(ArrayTree& tree, TransformableArray&) {
    DevicePtr drive = tree.addLogicalDrive({5, LD::ATTR_VALUE_RAID_0, 12288, 100, 300, 128, 0});
    publish(*drive, LD::ATTR_NAME_STATUS, Common::string(LD::ATTR_VALUE_STATUS_FAILED));
}
// One block more than the candidate drives have, which makes both of them too small.
void drivesTooSmall(ArrayTree& tree, TransformableArray&) {
    publish(*tree.array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, 100001ull);
}
// The limit equals the three drives the array already has. The cast is unchecked and relies on the
// fixture being an ExpandRefusal, as it is in the one test that calls these functions.
void arrayFull(ArrayTree&, TransformableArray& fixture) { static_cast<ExpandRefusal&>(fixture).setMostDrives(3); }
void controllerNotOk(ArrayTree& tree, TransformableArray&) {
    publish(*tree.controllerPtr, AC::ATTR_NAME_STATUS, Common::string("ATTR_VALUE_STATUS_NOT_OK"));
}
void cacheNotOk(ArrayTree& tree, TransformableArray&) {
    publish(*tree.controllerPtr, AC::ATTR_NAME_CACHE_STATUS, Common::string("ATTR_VALUE_CACHE_STATUS_NOT_OK"));
}

// A new condition needs a function of the same signature and a row here; each row runs on a
// freshly built fixture.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandRefusal,
    ::testing::Values(
        Refusal{"controller not OK", controllerNotOk, "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK"},
        Refusal{"no transformation memory", noTransformationMemory,
                Reason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO},
        Refusal{"already transforming", transforming, Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING},
        Refusal{"cache not OK", cacheNotOk, Reason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_STATUS_NOT_OK},
        Refusal{"array not OK", arrayNotOk, Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK},
        Refusal{"failed logical drive", failedLogicalDrive,
                Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE},
        Refusal{"drives too small", drivesTooSmall,
                Reason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE},
        Refusal{"array at its most drives", arrayFull,
                Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_REACHED_MAXIMUM_PHYSICAL_DRIVES}));

// Drive 3 would fit, so the missing logical drives are what stops the expansion; no specific
// reason is given for it.
TEST_F(ExpandArray, AnArrayWithoutLogicalDrivesIsNotExpanded) {
    array({0, 1, 2}, {});
    unassigned({3});
    EXPECT_EQ(KReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN, filterReason());
}

// Follows one added drive into the change record: the request names the way and the drive, and a
// single 0x54 command for logical drive 4 describes the layout over all four drives.
TEST_F(ExpandArray, WritesTheLogicalDriveOverTheAddedDrive) {
    raid5OnThree();
    unassigned({3});
    const Core::OperationReturn result =
        perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteExpandArray()),
                {{CM::ATTR_NAME_EXPAND_TYPE, CM::ATTR_VALUE_EXPAND_TYPE_ORIGINAL}, {UNIQUE_ID, "PD3"}});
    EXPECT_TRUE(result);
    ASSERT_EQ(1u, sentWith(0x50).size());
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(1u, changes.size());
    const std::vector<unsigned char>& record = changes[0].bytes;
    EXPECT_EQ(4u, changes[0].unit);
    EXPECT_EQ(4u, field(record, 10, 2));     // wAssignedDrives
    EXPECT_EQ(3u, field(record, 12, 2));     // wFaultToleranceMode: RAID 5
    EXPECT_EQ(1u, field(record, 14, 2));     // one drive's worth of parity
    EXPECT_EQ(128u, field(record, 50, 2));   // wDistribution
    EXPECT_EQ(0u, field(record, 66, 4));     // dwDataOffset
    // One bit per drive: 1 + 2 + 4 + 8 = 0x0F. The 15 bytes after it must stay clear, or a drive
    // outside the array would be named.
    EXPECT_EQ(0x0Fu, field(record, 98, 1));  // drives 0 to 3
    EXPECT_EQ(0u, field(record, 99, 15));
}

// An unknown way is not refused but handled as the original one: the group count stays at two, and
// the eight drives make groups of four.
TEST_F(ExpandArray, AnyOtherExpandTypeSpreadsTheDrives) {
    raid50OnSix();
    unassigned({6, 7});
    const Core::OperationReturn result =
        perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteExpandArray()),
                {{CM::ATTR_NAME_EXPAND_TYPE, "sideways"}, {UNIQUE_ID, "PD6"}, {UNIQUE_ID, "PD7"}});
    EXPECT_TRUE(result);
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(2u, field(changes[0].bytes, 29, 1));  // still two parity groups, of four drives
    EXPECT_EQ(8u, field(changes[0].bytes, 10, 2));
}

// Three drives are exactly one more group, so the nine drives form three groups of three, each
// with its own parity drive.
TEST_F(ExpandArray, AddedGroupsRaiseTheParityGroupCount) {
    raid50OnSix();
    unassigned({6, 7, 8});
    const Core::OperationReturn result =
        perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteExpandArray()),
                {{CM::ATTR_NAME_EXPAND_TYPE, CM::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS},
                 {UNIQUE_ID, "PD6"},
                 {UNIQUE_ID, "PD7"},
                 {UNIQUE_ID, "PD8"}});
    EXPECT_TRUE(result);
    const std::vector<SentBmicRequest> changes = sentWith(0x54);
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(3u, field(changes[0].bytes, 29, 1));  // bNumberOfParityGroups
    EXPECT_EQ(3u, field(changes[0].bytes, 14, 2));  // one parity drive per group
    EXPECT_EQ(7u, field(changes[0].bytes, 6, 1));   // distributed in parity groups
}

// Two arguments are wrong here, the way being absent and the drive unknown. The answer names the
// drive, so the later problem replaces the earlier one.
TEST_F(ExpandArray, ArgumentProblemsSendNothingAndTheLastOneStands) {
    raid5OnThree();
    unassigned({3});
    const Core::OperationReturn result = perform(
        tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteExpandArray()), {{UNIQUE_ID, "NO-SUCH-DRIVE"}});
    EXPECT_FALSE(result);
    EXPECT_EQ(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_EQ(UNIQUE_ID, text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)));
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

// The drive is valid this time, so the missing way is the only problem left to report.
TEST_F(ExpandArray, AMissingExpandTypeSendsNothing) {
    raid5OnThree();
    unassigned({3});
    const Core::OperationReturn result =
        perform(tree.array, Common::shared_ptr<Core::DeviceOperation>(new WriteExpandArray()), {{UNIQUE_ID, "PD3"}});
    EXPECT_EQ(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_EQ(CM::ATTR_NAME_EXPAND_TYPE, text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)));
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

}  // namespace
