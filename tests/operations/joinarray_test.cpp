// Joining the RAID 0 logical drives of two arrays into mirrors: which arrays are partners, the
// reasons the join is refused, and the records sent with the join/split command.
#include <gtest/gtest.h>

#include "operations/writejoinarray.h"
#include "tests/operations/mirror_arrays.h"

namespace {

using namespace MirrorTesting;
using Operations::WriteJoinArray;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

// Arrays of RAID 0 logical drives are built in a scripted device tree, and WriteJoinArray is
// questioned about them in three ways: the capability tree it offers, the reason its filter gives,
// and the BMIC requests a join sends. The arrays must exist before any of these calls, because
// partners are looked for among the arrays already in the tree. A pair is one logical drive of
// each array at the same data offset, and numbers and creation order play no part in the pairing.
// The later fixtures derive from this one, either to spoil one property of an array or to set up
// three pairs.
class JoinArray : public MirrorArrays {
public:
    // Public because the lambdas in kRefusals are not members and reach the fixture only through
    // its public interface.
    void splits(bool on) { splitsMirrors(on); }
    DevicePtr drive(const DevicePtr& array, unsigned short number) { return logicalDriveOf(array, number); }

protected:
    // Two RAID 0 logical drives at offsets 0 and 4,096.
    DevicePtr striped(unsigned short number, std::initializer_list<unsigned int> data, unsigned short first,
                      unsigned short second, unsigned long long size = 8192) {
        // The size applies to both drives while the offsets stay fixed, so an array built with
        // another size differs from the default in size alone.
        return mirrorArray(number, data,
                           {{first, LD::ATTR_VALUE_RAID_0, 0, size}, {second, LD::ATTR_VALUE_RAID_0, 4096, size}});
    }
    std::string reason(const DevicePtr& array) { return reasonOf(WriteJoinArray().pFilter(), array); }
    // A new operation is made for each join, so arguments from an earlier call cannot carry over.
    Core::OperationReturn join(const DevicePtr& array, const Arguments& arguments) {
        return perform(array, Common::shared_ptr<Core::DeviceOperation>(new WriteJoinArray()), arguments);
    }
};

TEST_F(JoinArray, PartnersHoldLogicalDrivesOfTheSameShapeAtTheSamePlaces) {
    const DevicePtr self = striped(0, {0, 1}, 0, 1);
    // Created in the other order, on three drives: still a partner.
    mirrorArray(1, {2, 3, 4}, {{3, LD::ATTR_VALUE_RAID_0, 4096, 8192}, {2, LD::ATTR_VALUE_RAID_0, 0, 8192}});
    // Same offsets but 8,000 blocks instead of 8,192, so this array must not be offered.
    striped(2, {5, 6}, 4, 5, 8000);
    publish(*striped(3, {7, 8}, 6, 7), A::ATTR_NAME_INTERFACE, Common::string("SATA"));
    // A missing interface does not count as a match: array 4 is left out just as the SATA array
    // is.
    striped(4, {9, 10}, 8, 9)->Clear(A::ATTR_NAME_INTERFACE);
    // The logical drives would fit, but an array without a number is not offered.
    striped(7, {15, 16}, 14, 15)->Clear(A::ATTR_NAME_ARRAY_NUMBER);
    DevicePtr cached = striped(5, {11, 12}, 10, 11);
    // Only the second logical drive differs, so comparing the first pair alone would wrongly let
    // array 5 in.
    publish(*logicalDriveOf(cached, 11), LD::ATTR_NAME_ARRAY_ACCELERATOR,
            Common::string(LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED));
    striped(6, {13, 14}, 12, 13);

    const std::vector<CapabilityPtr> classes = childrenOf(WriteJoinArray().getCapabilityPtr(self));
    // Fatal on failure, because classes[0] is indexed right after it.
    ASSERT_EQ(1u, classes.size());
    EXPECT_EQ(UNIQUE_ID, attributeOf(*classes[0], CAP::ATTR_NAME_ATTRIBUTE_NAME));
    EXPECT_EQ((std::vector<std::string>{"A-1", "A-6"}), valuesOf(classes[0], UNIQUE_ID));
    const std::vector<CapabilityPtr> partners = childrenOf(classes[0]);
    EXPECT_TRUE(isDefault(partners[0]));
    EXPECT_FALSE(isDefault(partners[1]) || isCurrent(partners[0]) || isCurrent(partners[1]));
    const std::vector<CapabilityPtr> pairs = childrenOf(partners[0]);
    ASSERT_EQ(2u, pairs.size());
    // Array 1 listed LD3 before LD2, yet LD2 comes first here: it lies at offset 0 like LD0, and
    // LD3 at 4,096 like LD1.
    EXPECT_EQ((std::vector<std::string>{"LD0", "LD2"}), valuesOf(pairs[0], UNIQUE_ID));
    EXPECT_EQ((std::vector<std::string>{"LD1", "LD3"}), valuesOf(pairs[1], UNIQUE_ID));
    for (const CapabilityPtr& pair : pairs) {
        EXPECT_TRUE(isDefault(childrenOf(pair)[0])) << "this array's drive receives the command";
        EXPECT_FALSE(isDefault(childrenOf(pair)[1]));
    }
    EXPECT_EQ("available", reason(self));
}

// One thing wrong with an array that would otherwise join array 1.
struct RefusalCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture; what they need comes
    // in as parameters.
    void (*spoil)(JoinArray& fixture, const DevicePtr& self);
    const char* reason;
};

// WithParamInterface is used instead of TestWithParam because the fixture already has the gtest
// Test base through JoinArray, and a second one would make it ambiguous.
class JoinRefusal : public JoinArray, public ::testing::WithParamInterface<RefusalCase> {};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of RefusalCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

const RefusalCase kRefusals[] = {
    {"nothing wrong", [](JoinArray&, const DevicePtr&) {}, "available"},
    {"a controller that cannot split mirrors", [](JoinArray& f, const DevicePtr&) { f.splits(false); },
     "ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED"},
    {"the array not in good order",
     [](JoinArray&, const DevicePtr& self) {
         publish(*self, A::ATTR_NAME_STATUS, Common::string("ATTR_VALUE_STATUS_FAILED"));
     },
     Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK},
    {"a mirrored logical drive",
     [](JoinArray& f, const DevicePtr& self) {
         publish(*f.drive(self, 1), LD::ATTR_NAME_RAID, Common::string(LD::ATTR_VALUE_RAID_1));
     },
     Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_0},
    {"a failed logical drive",
     [](JoinArray& f, const DevicePtr& self) {
         publish(*f.drive(self, 1), LD::ATTR_NAME_STATUS, Common::string(LD::ATTR_VALUE_STATUS_FAILED));
     },
     Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK},
    {"a failed mirrored logical drive",
     [](JoinArray& f, const DevicePtr& self) {
         // Two rules are broken at once. The expected reason is the RAID level, which shows that
         // it is checked before the drive's status.
         const DevicePtr drive = f.drive(self, 0);
         publish(*drive, LD::ATTR_NAME_STATUS, Common::string(LD::ATTR_VALUE_STATUS_FAILED));
         publish(*drive, LD::ATTR_NAME_RAID, Common::string(LD::ATTR_VALUE_RAID_10));
     },
     Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_0},
    {"a logical drive of another size than its partner's",
     [](JoinArray& f, const DevicePtr& self) { publish(*f.drive(self, 1), LD::ATTR_NAME_TOTAL_BLOCKS, 8193u); },
     Reason::ATTR_VALUE_UNAVAILABLE_REASON_MATCHING_ARRAY_NOT_FOUND},
};

TEST_P(JoinRefusal, TheFirstRuleBrokenGivesTheReason) {
    const DevicePtr self = striped(0, {0, 1}, 0, 1);
    striped(1, {2, 3}, 2, 3);
    // Spoiling comes after both arrays are built, since the lambdas look up logical drives that
    // must already exist.
    GetParam().spoil(*this, self);
    EXPECT_EQ(GetParam().reason, reason(self));
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinRefusal, ::testing::ValuesIn(kRefusals));

TEST_F(JoinArray, AnArrayWithoutLogicalDrivesIsNotSaved) {
    const DevicePtr self = mirrorArray(0, {0, 1}, {});
    // A second array is present, so the refusal comes from the missing logical drives and not from
    // a lack of other arrays.
    striped(1, {2, 3}, 2, 3);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED, reason(self));
}

class JoinThreePairs : public JoinArray {
protected:
    void SetUp() override {
        // By offset this array holds drives 1, 2, 0 and the partner 3, 4, 5, so the pairs are 1-3,
        // 2-4 and 0-5. The numbers are out of offset order on purpose: pairing by number would
        // give 0-3, 1-4 and 2-5.
        self = mirrorArray(0, {0, 1},
                           {{0, LD::ATTR_VALUE_RAID_0, 8192, 4096},
                            {1, LD::ATTR_VALUE_RAID_0, 0, 4096},
                            {2, LD::ATTR_VALUE_RAID_0, 4096, 4096}});
        mirrorArray(1, {2, 3, 4},
                    {{3, LD::ATTR_VALUE_RAID_0, 0, 4096},
                     {4, LD::ATTR_VALUE_RAID_0, 4096, 4096},
                     {5, LD::ATTR_VALUE_RAID_0, 8192, 4096}});
    }
    DevicePtr self;
};

TEST_F(JoinThreePairs, EachPairIsJoinedInDataOffsetOrderThroughThePartnersDrive) {
    ASSERT_TRUE(join(self, {{UNIQUE_ID, "A-1"}}));
    // Each pair is sensed with 0x50 just before its 0x5E, on the same unit. Naming only the
    // partner array sends the commands to the partner's drives 3, 4 and 5.
    EXPECT_EQ((std::vector<std::pair<unsigned int, unsigned int>>{
                  {0x50, 3}, {0x5E, 3}, {0x50, 4}, {0x5E, 4}, {0x50, 5}, {0x5E, 5}}),
              commandSequence());
    const std::vector<SentBmicRequest> joins = sentWith(0x5E);
    const unsigned int others[] = {1, 2, 0};
    for (size_t k = 0; k < joins.size(); ++k) {
        SCOPED_TRACE(k);
        // The other logical drive of the pair, mirroring over the five drives of both arrays;
        // the spare map as sensed.
        expectRecord(joins[k].bytes, {{232, 2, others[k]},
                                      {12, 2, 2},
                                      {10, 2, 5},
                                      {46, 4, 0},
                                      {98, 1, 0x1F},
                                      {99, 8, 0},
                                      {107, 7, 0},
                                      {56, 1, 2},
                                      {58, 4, 0},
                                      {52, 4, 0xFFFFFFFF}});
    }
}

TEST_F(JoinThreePairs, ALogicalDriveNamedReceivesTheCommandOfItsPair) {
    // LD0 comes before the array that makes it meaningful, so argument order must not matter. LD4
    // names the drive that would be chosen anyway, and pair 1-3 is left to the default.
    ASSERT_TRUE(join(self, {{UNIQUE_ID, "LD0"}, {UNIQUE_ID, "A-1"}, {UNIQUE_ID, "LD4"}}));
    EXPECT_EQ((std::vector<unsigned int>{3, 4, 0}), unitsOf(0x5E));
    const std::vector<SentBmicRequest> joins = sentWith(0x5E);
    EXPECT_EQ(1u, field(joins[0].bytes, 232, 2));
    EXPECT_EQ(5u, field(joins[2].bytes, 232, 2));
}

TEST_F(JoinThreePairs, ArgumentsThatNameNoPartnerSendNothing) {
    // Array 2 has one logical drive against three here, so it exists but is no partner.
    mirrorArray(2, {5, 6}, {{6, LD::ATTR_VALUE_RAID_0, 0, 4096}});
    for (const Arguments& arguments :
         {Arguments{}, Arguments{{UNIQUE_ID, "LD3"}}, Arguments{{UNIQUE_ID, "A-1"}, {UNIQUE_ID, "NOWHERE"}},
          Arguments{{UNIQUE_ID, "A-1"}, {UNIQUE_ID, "PD2"}}, Arguments{{UNIQUE_ID, "A-0"}},
          Arguments{{UNIQUE_ID, "A-2"}}}) {
        const Core::OperationReturn result = join(self, arguments);
        EXPECT_EQ(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
        EXPECT_EQ(UNIQUE_ID, text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)));
    }
    // Checked once after the loop, as the script gathers the requests of all the joins; not even a
    // 0x50 may go out.
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

TEST_F(JoinThreePairs, ARefusedJoinLeavesTheLaterPairsUntouched) {
    // This handler has to fill the sensed record for 0x50 itself; it refuses only the join sent to
    // unit 4, the second pair.
    tree.unit().script.answer = [](BMICDevice::BMICRequest& request, size_t) {
        if (request.command == 0x50) senseConfiguration(request);
        return !(request.command == 0x5E && request.unit == 4);
    };
    const Core::OperationReturn result = join(self, {{UNIQUE_ID, "A-1"}});
    EXPECT_FALSE(result);
    // Unit 4 appears because its command was sent and then refused. Unit 5 is neither sensed nor
    // joined, and no further 0x5E goes to unit 3 to take the first join back.
    EXPECT_EQ((std::vector<unsigned int>{3, 4}), unitsOf(0x5E));
    EXPECT_EQ((std::vector<unsigned int>{3, 4}), unitsOf(0x50));
}

}  // namespace
