// Every controller command form against the simulated library, read back from its request log.
#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/notransfercontrollercommand.h"
#include "commands/packbmicdetail.h"
#include "commands/reply_checks.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "io/concretebmicdevice.h"
#include "io/localarraycontrolleriterator.h"
#include "tests/commands/bmic_send_outcome.h"
#include "tests/support/simulated_state_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Sends the form that has no unit argument; its rows expect unit 0 in the log.
template <class Trait>
Outcome sense(BMICDevice& device, unsigned int detail) {
    SenseControllerCommand<Trait> command(detail, 0);
    return run(command, device);
}
// Uses the longer constructor, which takes a unit between the detail and the last argument.
template <class Trait>
Outcome senseUnit(BMICDevice& device, unsigned int detail, unsigned char unit) {
    SenseControllerCommand<Trait> command(detail, unit, 0);
    return run(command, device);
}
// The record is sent as its default constructor leaves it, so each row's expected answer is the
// controller's verdict on an unfilled record.
template <class Trait>
Outcome set(BMICDevice& device, unsigned int detail) {
    Common::copy_ptr<typename Trait::Structure> buffer;
    SetControllerCommand<Trait> command(buffer, detail, 0);
    return run(command, device);
}
template <class Trait>
Outcome noTransfer(BMICDevice& device, unsigned int detail) {
    NoTransferControllerCommand<Trait> command(detail, 0);
    return run(command, device);
}

// One row of the table: how to send a command form, what the request log must show for it, and how
// the controller must answer.
struct Instance {
    const char* name;
    std::function<Outcome(BMICDevice&)> send;
    // Also selects the log entries that the row is compared with, so a command sent under another
    // opcode fails the count check first.
    int opcode;
    uint32_t direction;
    uint32_t length;
    uint32_t detail;
    // The value as logged, not as passed: a unit argument of 1 appears as 0x0100.
    uint32_t unit;
    int refusedAsc;  // 0: answered; kCutShort: answered shorter than the structure; else the additional
                     // sense code of the illegal-request refusal
};

constexpr int kInvalidOpcode = 0x20;
constexpr int kInvalidField = 0x24;  // e.g. a drive command for a drive the controller does not have
// Negative, so it can be mistaken neither for 0, which means answered, nor for an additional sense
// code, which is positive.
constexpr int kCutShort = -1;

// The name and the opcode both come from the trait, so a row cannot show that the trait's opcode
// is itself right; it shows that the trait's opcode is what reaches the controller. A row with
// `ok` false expects the controller not to know the opcode.
#define SENSE(T, len, ok)                                                                         \
    {                                                                                             \
#T, [](BMICDevice & d) { return sense<T>(d, 0); }, T::command(), LIBRARY_READ, len, 0, 0, \
                                                        (ok) ? 0 : kInvalidOpcode                 \
    }
// `len` is the length asked for, which the log records. The controller returns fewer bytes than
// that, so the row must fail even though the read was not refused.
#define SENSE_CUT_SHORT(T, len)                                                                             \
    {                                                                                                       \
#T, [](BMICDevice & d) { return sense<T>(d, 0); }, T::command(), LIBRARY_READ, len, 0, 0, kCutShort \
    }
// All of these rows address detail 0x02000000 with unit 1 and expect an invalid-field refusal.
// They check how the address travels; successful reads of the drive commands are covered in the
// drive command tests.
#define SENSE_UNIT(T, len)                                                                                   \
    {                                                                                                        \
#T, [](BMICDevice & d) { return senseUnit<T>(d, 0x02000000u, 1); }, T::command(), LIBRARY_READ, len, \
                                                                         0x02000000u, 0x0100, kInvalidField  \
    }
// The lambda captures nothing, so `detail` must be a constant such as a literal. The same value is
// then expected back from the log.
#define SET(T, len, detail, refused)                                                                               \
    {                                                                                                              \
#T, [](BMICDevice & d) { return set<T>(d, detail); }, T::command(), LIBRARY_WRITE, len, detail, 0, refused \
    }

const std::vector<Instance>& instances() {
    // Built once, on first use. The rows run from top to bottom against one device, and the size
    // cached for an opcode carries over between them, as the parallel error log row notes. Moving
    // or removing rows can therefore change the length that another row sees.
    static const std::vector<Instance> table = {
        SENSE(IdentifyControllerTrait, 512, true),
        SENSE(SenseMaintenanceTrait, 512, true),
        // The default board answers the read with its own NVRAM layout: the longer layout gets fewer
        // bytes than it holds, a failed read.
        SENSE(KestrinLocalNVRAMTrait, 1024, true),
        SENSE_CUT_SHORT(PendrelLocalNVRAMTrait, 8192),
        SENSE(UlvaneLocalNVRAMTrait, 1024, true),
        SENSE(OrvathLocalNVRAMTrait, 1024, true),
        SENSE(SenseExpansionAbilityTrait, 512, true),
        SENSE(SenseControllerParametersTrait, 512, true),
        SENSE(SenseBusParametersTrait, 1024, true),
        SENSE(SenseSubsystemInformationTrait, 1536, true),
        SENSE(SenseExternalBoxParametersTrait, 512, false),
        SENSE(SenseSurfaceStatusTrait, 1536, true),
        SENSE(SenseMNPStatusTrait, 512, true),
        SENSE(SenseRedundantParameterTrait, 512, true),
        SENSE(SenseMNPViolationsTrait, 512, true),
        SENSE(SenseControllerCacheConfigStatusTrait, 512, true),
        SENSE(LockManagementTrait, 4, false),
        SENSE(ReadServerNameTrait, 2048, false),
        SENSE(SenseDriveEraseProgressTrait, 512, true),
        SENSE_UNIT(PassThroughSpecialInquiryTrait, 802),
        SENSE_UNIT(SenseMNPStatisticsTrait, 256),
        SENSE_UNIT(MNPParameterControlTrait, 128),
        SENSE_UNIT(GetSerialSCSIPhysicalDriveErrorLogTrait, 1536),
        SENSE_UNIT(GetParallelSCSIPhysicalDriveErrorLogTrait, 1536),  // grown to the size cached for 0xA6
        // Zeroed records: no light blinks, no delay, an empty cache split and a flush are taken; a
        // surface record without its settings and a queue depth of no command are not.
        SET(SetMaintenanceTrait, 512, 0, 0),
        SET(ReorderLogicalDriveTrait, 512, 0, kInvalidOpcode),
        SET(SetSurfaceAnalysisDelayTrait, 512, 0, 0),
        SET(SetSurfaceStatusTrait, 1536, 1, kInvalidField),
        SET(SetMNPDelayTrait, 512, 0, 0),
        SET(SetControllerParametersTrait, 512, 0, kInvalidField),
        SET(SetRedundantParameterTrait, 512, 0, kInvalidOpcode),
        SET(SetControllerCacheConfigStatusTrait, 512, 0, 0),
        SET(FlushDisableCacheTrait, 512, 0, 0),
        SET(WriteServerNameTrait, 2048, 0, kInvalidOpcode),
        SET(EraseDriveTrait, 512, 0, kInvalidOpcode),
        // The zeroed order names drive 0 of this SAS controller, which the controller fails.
        {"FailPhysicalDriveTrait", [](BMICDevice& d) { return set<FailPhysicalDriveTrait>(d, 0); }, 0xF1, LIBRARY_WRITE,
         512, 0, 0, 0},
        {"DisableOtherControllerTrait", [](BMICDevice& d) { return noTransfer<DisableOtherControllerTrait>(d, 0); },
         0x89, LIBRARY_NONE, 0, 0, 0, kInvalidOpcode},
    };
    return table;
}

// Holds the device under test. The topology differs between tests, so each test opens its
// controller itself instead of relying on SetUp.
class SimControllerCommands : public SimulatedStateFixture {
protected:
    void openController(const char* topology, uint16_t logical, uint16_t physical) {
        // The topology has to be in place before the iterator looks for controllers, since the
        // iterator finds what the topology describes.
        useTopologyFile(shippedTopology(topology));
        LocalArrayControllerIterator controllers;
        ASSERT_GT(controllers.count(), 0u);
        // The two limits are passed by the caller and must suit the topology: 32 and 128 for the
        // default board, 64 and 256 for the large one.
        m_controller.reset(new ConcreteBMICDevice(*controllers.begin(), false, logical, physical));
    }
    // Returns the log for the opcode from the start of the test, including whatever was sent while
    // finding the controller. Callers that need the sends of one command take a count beforehand.
    std::vector<LoggedRequest> sends(int opcode) {
        return requestLog("call = 'bmic' AND opcode = " + std::to_string(opcode));
    }
    std::unique_ptr<ConcreteBMICDevice> m_controller;
};

TEST_F(SimControllerCommands, EveryFormReachesTheControllerWithItsOpcodeDirectionLengthAndAddress) {
    openController("default.json", 32, 128);
    for (const Instance& instance : instances()) {
        SCOPED_TRACE(instance.name);
        // Several rows may share an opcode, and finding the controller sends requests too, so each
        // row is measured against the count just before it.
        const size_t before = sends(instance.opcode).size();
        const Outcome outcome = instance.send(*m_controller);
        const std::vector<LoggedRequest> log = sends(instance.opcode);
        // Exactly one send means that the form was neither probed nor retried on this board. The
        // check is fatal because log.back() below must be the request of this row.
        ASSERT_EQ(log.size(), before + 1);
        const LoggedRequest& sent = log.back();
        EXPECT_EQ(sent.code, 0x8001u);
        EXPECT_EQ(sent.direction, instance.direction);
        EXPECT_EQ(sent.length, instance.length);
        EXPECT_EQ(sent.detail, instance.detail);
        EXPECT_EQ(sent.unit, instance.unit);
        EXPECT_EQ(sent.extra, 0u);
        // Both a refusal and a short answer count as failure; the two branches below tell them
        // apart.
        EXPECT_EQ(outcome.ok, instance.refusedAsc == 0);
        // A short answer is caught by the reply check on the host side, so it shows in the
        // low-level status and not in sense codes from the controller.
        if (instance.refusedAsc == kCutShort) {
            EXPECT_EQ(outcome.lowLevelStatus, ReplyChecks::UNSOUND_REPLY);
        }
        // Greater than zero leaves out both the answered rows and kCutShort, which carry no
        // additional sense code.
        if (instance.refusedAsc > 0) {
            EXPECT_EQ(outcome.senseKey, 5);
            EXPECT_EQ(outcome.asc, instance.refusedAsc);
        }
    }
}

TEST_F(SimControllerCommands, AReadReturnsTheControllersAnswer) {
    openController("default.json", 32, 128);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    ASSERT_TRUE(identify(*m_controller));
    EXPECT_EQ(identify.result()->bConfiguredLogicalDrives, 3);
    // These two limits agree with the 32 and 128 given to openController above.
    EXPECT_EQ(identify.result()->wMaximumLogicalDevicesSupported, 32);
    EXPECT_EQ(identify.result()->wMaximumPhysicalDevicesSupported, 128);

    // The first argument of PACK_BMIC_DETAIL lands in the top byte of the detail word: 0 here,
    // while the 0xFF of the next command is logged as 0xFF000000.
    SenseControllerCommand<IdentifyPhysicalDriveTrait> drive(PACK_BMIC_DETAIL(0, 0, 0, 0),
                                                             static_cast<unsigned char>(0), 0);
    EXPECT_TRUE(drive(*m_controller));
    // An address where the controller has no drive. The request must still be sent, since it is
    // the controller that refuses it, and its unit 0x7F is logged as 0x7F00.
    SenseControllerCommand<IdentifyPhysicalDriveTrait> absent(PACK_BMIC_DETAIL(0xFF, 0, 0, 0),
                                                              static_cast<unsigned char>(0x7F), 0);
    EXPECT_FALSE(absent(*m_controller));
    const std::vector<LoggedRequest> log = sends(0x15);
    // One send for each of the two commands, so the refused one was not retried.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].detail, 0xFF000000u);
    EXPECT_EQ(log[1].unit, 0x7F00u);
}

TEST_F(SimControllerCommands, ALargeControllerIsProbedOnceAndAnsweredAtItsFullLength) {
    openController("large.json", 64, 256);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    ASSERT_TRUE(identify(*m_controller));
    std::vector<LoggedRequest> log = sends(0x11);
    // The first read asks for the fixed 512 bytes, learns the total length from the answer, and
    // the second read asks for that many.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].length, 512u);
    const uint32_t total = identify.result()->dwTotalStructureLength;
    EXPECT_GT(total, 512u);
    EXPECT_EQ(log[1].length, total);
    // The result buffer must have grown with the second read, or fields beyond the first 512 bytes
    // would lie outside it.
    EXPECT_EQ(identify.result().size(), total);

    // A new command object on the same device needs just one send, so the learned length is kept
    // outside the command object. The third log entry shows it asking for the full length straight
    // away.
    SenseControllerCommand<IdentifyControllerTrait> again(0, 0);
    ASSERT_TRUE(again(*m_controller));
    log = sends(0x11);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].length, total);

    const size_t before = sends(0x64).size();  // finding the controller reads its parameters too
    SenseControllerCommand<SenseControllerParametersTrait> parameters(0, 0);
    ASSERT_TRUE(parameters(*m_controller));
    EXPECT_EQ(sends(0x64).size(), before + 1) << "a structure without a length field is not probed";
}

// All commands of an operation share one return object. The test makes the second of three
// commands fail and checks that the third is held back and that the recorded codes are those of
// the second.
TEST_F(SimControllerCommands, ARefusedWriteStopsTheOperationsChainWithTheControllersCodes) {
    namespace Names = Interface::KELMMod::OperationReturn;
    openController("default.json", 32, 128);
    Core::OperationReturn result;
    SenseControllerCommand<SenseControllerParametersTrait> parameters(0, 0);
    ASSERT_TRUE(DeviceCommandReturn::executeCommand(parameters, *m_controller, result));
    // Starting from the controller's own parameters leaves the queue depth as the one value to
    // refuse. A zeroed record is refused as well, but would not show that this field is enough.
    Common::copy_ptr<_CONTROLLER_PARAMETERS> unkeepable = parameters.result();
    unkeepable.get()->wQueueDepth = 12;  // no controller keeps a queue of 12 commands
    SetControllerCommand<SetControllerParametersTrait> write(unkeepable, 0, 0);
    EXPECT_FALSE(DeviceCommandReturn::executeCommand(write, *m_controller, result));
    // Counted after the refused write, so the comparison below covers just the identify that must
    // not go out.
    const size_t identifies = sends(0x11).size();
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    // A command that is skipped returns true. The return value therefore does not show that
    // anything was sent; the failure stays in `result`.
    EXPECT_TRUE(DeviceCommandReturn::executeCommand(identify, *m_controller, result));
    EXPECT_EQ(sends(0x11).size(), identifies) << "nothing is sent on a failed return";
    // The refused write went out once and was not retried.
    EXPECT_EQ(sends(0x63).size(), 1u);
    EXPECT_FALSE(result);
    // The return object stores the codes as decimal text, so the additional sense code 0x24 reads
    // "36".
    EXPECT_EQ(result.getValueFor(Names::ATTR_NAME_SCSI_STATUS), "2");
    EXPECT_EQ(result.getValueFor(Names::ATTR_NAME_SCSI_SENSE_KEY), "5");
    EXPECT_EQ(result.getValueFor(Names::ATTR_NAME_SCSI_ASC), "36");
    EXPECT_EQ(result.getValueFor(Names::ATTR_NAME_STATUS), Names::ATTR_VALUE_STATUS_FAILURE);
}

}  // namespace
