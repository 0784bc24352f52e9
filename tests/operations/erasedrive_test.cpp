// Erase, stop erase and re-enable an erased drive: the one request word each places in the
// controller's erase-state record (every other word cleared), the cases that send nothing,
// the trees and the availability rules.
#include "operations/writeenableeraseddrive.h"
#include "operations/writeerasedrive.h"
#include "operations/writestopdriveerase.h"
#include "tests/operations/settings_controller.h"

namespace erasedrive_test {

using namespace SettingsTesting;
using HandBuiltTree::text;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace CLD = Interface::ConfigMod::LogicalDrive;
namespace CAC = Interface::ConfigMod::ArrayController;
using Strings = std::vector<std::string>;

// A controller beyond 128 physical and 32 logical drives, whose record holds a word per drive.
constexpr unsigned int kPhysicalWords = 512, kLogicalWords = 512 + 2 * 256, kLength = kLogicalWords + 2 * 64;

// A scripted controller with a hand-laid erase-state record, the array its logical drives go on,
// and a decoder for what a request sent back. The words are two bytes each: 256 for physical
// drives fill bytes 512 to 1023 and 64 for logical drives fill bytes 1024 to 1151, so the record
// is 1152 bytes long.
struct EraseController {
    EraseController() {
        // An operation reads this 0xE5 record before it writes; the reference lets the lines below
        // fill its bytes in place.
        std::vector<unsigned char>& record = controller.record(0xE5, kLength);
        // Bytes 0 and 4 hold the start of each word array and byte 12 the record's length. The
        // places the tests expect come from the same constants, so a changed layout has to be
        // changed there.
        put(record.data(), 0, kPhysicalWords, 4);
        put(record.data(), 4, kLogicalWords, 4);
        put(record.data(), 12, kLength, 4);
        // Earlier states of other drives, which a request must not repeat.
        for (unsigned int i = kPhysicalWords; i < kLength; i += 2) put(record.data(), i, 0x2A42, 2);
        // Logical drives are added to this array, whereas physical ones are received by the
        // controller's unit directly.
        array = controller.addArray({0, 1});
    }
    // The controller's reader has found the erase feature.
    void supportErase() {
        // The erase filter refuses a logical drive until this attribute is present. The request
        // tests never set it and their erases still go out, so it decides what is offered and not
        // what is sent.
        controller.unitPtr->ReceivePrivateAttribute(
            Core::PrivateAttribute(AC::ATTR_NAME_DRIVE_ERASE_SUPPORTED,
                                   Common::Any(Common::string(AC::ATTR_VALUE_DRIVE_ERASE_SUPPORTED_TRUE))));
    }
    // The drive starts unassigned and without a status, so a filter test has to set each attribute
    // its case depends on.
    DevicePtr physical(unsigned short number) {
        DevicePtr drive(new Schema::PhysicalDrive(nullptr, number, Schema::PhysicalDrive::UNASSIGNED));
        controller.unitPtr->receive(drive);
        return drive;
    }
    // The words the erase command carried: (array offset, index) -> word, zero words left out.
    std::map<std::pair<unsigned int, unsigned int>, unsigned int> written() {
        // Every slot from byte 512 on starts as 0x2A42, so a word the request copied from the
        // record instead of clearing shows up here as an extra entry. Comparing the whole map
        // therefore checks the target word and all the others at once.
        std::map<std::pair<unsigned int, unsigned int>, unsigned int> words;
        const std::vector<unsigned char>& sent = controller.command(0xE4).bytes;
        // The write carries the whole record back and not just one word. EXPECT is needed here
        // because a gtest ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(sent.size(), kLength);
        // The last word starts at 512 + 2 * 255 = 1022, so this loop ends exactly where the
        // logical words begin.
        for (unsigned int i = 0; i < 256; ++i)
            if (field(sent, kPhysicalWords + 2 * i, 2) != 0)
                words[{kPhysicalWords, i}] = field(sent, kPhysicalWords + 2 * i, 2);
        // The array offset in the key keeps physical drive 1 and logical drive 1 apart, as both
        // have index 1.
        for (unsigned int i = 0; i < 64; ++i)
            if (field(sent, kLogicalWords + 2 * i, 2) != 0)
                words[{kLogicalWords, i}] = field(sent, kLogicalWords + 2 * i, 2);
        // Clearing the other words must leave the header intact, so the start of the physical
        // words has to come back unchanged.
        EXPECT_EQ(field(sent, 0, 4), kPhysicalWords);
        return words;
    }
    // The 64 and 256 agree with the record's logical and physical word counts. Being declared
    // before the array, the controller is built first and destroyed last.
    ScriptedController controller{AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, 64, 256};
    DevicePtr array;
};

// A null pattern or flag leaves that argument out altogether, which is how the tests tell a
// missing argument from one with an unexpected value.
Core::OperationReturn erase(const DevicePtr& drive, const char* pattern, const char* withDelete = nullptr) {
    Operations::WriteEraseDrive* operation = new Operations::WriteEraseDrive();
    if (pattern) setArgument(*operation, PD::ATTR_NAME_ERASE_PATTERN, pattern);
    if (withDelete) setArgument(*operation, CLD::ATTR_NAME_ERASE_WITH_DELETE, withDelete);
    return performOn(drive, operation);
}

// The expected words follow a scheme: bit 0 is set, each pattern step above the first adds 0x20,
// and deletion adds 0x8000. Pattern 4 with deletion gives 0x01 + 3 * 0x20 + 0x8000 = 0x8061. The
// unknown pattern 9 gives 0x0021, the same word as pattern 2, and is not refused.
TEST(EraseDrive, TheRequestWordCarriesThePatternAndTheDeleteFlagForTheOneDrive) {
    struct Case {
        // Chooses both the kind of drive built and the word array in which its word is expected.
        bool physical;
        unsigned short number;
        const char* pattern;
        // Null omits the argument, which yields the same clear top bit as an explicit false.
        const char* withDelete;
        unsigned int word;
    };
    // Drives 200 and 40 lie beyond the 128 physical and 32 logical drives of a smaller controller.
    // Their words sit at bytes 512 + 400 = 912 and 1024 + 80 = 1104.
    const Case cases[] = {
        {true, 5, PD::ATTR_VALUE_ERASE_PATTERN_3, nullptr, 0x0041},
        {true, 200, PD::ATTR_VALUE_ERASE_PATTERN_1, nullptr, 0x0001},
        {true, 7, "ATTR_VALUE_ERASE_PATTERN_9", nullptr, 0x0021},
        {true, 7, PD::ATTR_VALUE_ERASE_PATTERN_4, CLD::ATTR_VALUE_ERASE_WITH_DELETE_TRUE, 0x8061},
        {false, 0, PD::ATTR_VALUE_ERASE_PATTERN_2, CLD::ATTR_VALUE_ERASE_WITH_DELETE_TRUE, 0x8021},
        {false, 40, PD::ATTR_VALUE_ERASE_PATTERN_2, CLD::ATTR_VALUE_ERASE_WITH_DELETE_FALSE, 0x0021},
    };
    for (const Case& c : cases) {
        // A fresh controller for each case keeps the opcode list down to the traffic of one
        // request.
        EraseController box;
        const DevicePtr drive =
            c.physical ? box.physical(c.number) : ScriptedController::addLogicalDrive(box.array, c.number);
        // The checks below decode the command that was sent, so the case stops here if the erase
        // did not succeed.
        ASSERT_TRUE(erase(drive, c.pattern, c.withDelete)) << c.number;
        // The first read of the record learns its length.
        EXPECT_EQ(box.controller.opcodes(), (std::vector<unsigned int>{0xE5, 0xE5, 0xE4}));
        // Map equality needs this entry to be the only nonzero word, so a second drive's word
        // would fail the test as well.
        const std::pair<unsigned int, unsigned int> place{c.physical ? kPhysicalWords : kLogicalWords, c.number};
        EXPECT_EQ(box.written(), (std::map<std::pair<unsigned int, unsigned int>, unsigned int>{{place, c.word}}))
            << c.number;
    }
}

// Both operations send the same word, 2, whatever the kind of drive; only the operation and its
// filter tell them apart. Physical drive 3 has its word at byte 518 and logical drive 1 at byte
// 1026.
TEST(EraseDrive, StopAndReenableSendWordTwoForTheirDriveOnly) {
    EraseController box;
    const DevicePtr physical = box.physical(3);
    ASSERT_TRUE(performOn(physical, new Operations::WriteStopDriveErase()));
    EXPECT_EQ(box.written(), (std::map<std::pair<unsigned int, unsigned int>, unsigned int>{{{kPhysicalWords, 3}, 2}}));
    // A second controller keeps the first operation's write from being mistaken for the second's.
    EraseController other;
    const DevicePtr logical = ScriptedController::addLogicalDrive(other.array, 1);
    ASSERT_TRUE(performOn(logical, new Operations::WriteEnableErasedDrive()));
    EXPECT_EQ(other.written(),
              (std::map<std::pair<unsigned int, unsigned int>, unsigned int>{{{kLogicalWords, 1}, 2}}));
}

// Four ways to end without a 0xE4 command: no pattern, an erase after a failed read, a stop after
// a failed read, and a record without physical words.
TEST(EraseDrive, NothingIsWrittenWithoutAPatternAfterAFailedReadOrForADriveTheRecordHasNoWordFor) {
    EraseController box;
    const DevicePtr drive = box.physical(5);
    // The pattern is checked before the controller is asked for anything, so not even the 0xE5
    // read goes out.
    const Core::OperationReturn missing = erase(drive, nullptr);
    EXPECT_EQ(status(missing), OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    EXPECT_EQ(text(missing.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), PD::ATTR_NAME_ERASE_PATTERN);
    EXPECT_TRUE(box.controller.sent().empty());
    // From here the read fails. Without the record there are no array offsets to place a word by,
    // so erase and stop both have to give up.
    box.controller.fail(0xE5);
    EXPECT_FALSE(erase(drive, PD::ATTR_VALUE_ERASE_PATTERN_2));
    EXPECT_FALSE(performOn(drive, new Operations::WriteStopDriveErase()));
    // Reads may have been tried, but no other opcode may appear among the commands.
    for (unsigned int opcode : box.controller.opcodes()) EXPECT_EQ(opcode, 0xE5u);

    // A controller of 128 physical drives keeps no physical word array.
    ScriptedController small;
    // Number 2 is well within 128 drives, so the refusal comes from the absent word array and not
    // from a number out of range.
    DevicePtr smallDrive(new Schema::PhysicalDrive(nullptr, 2, Schema::PhysicalDrive::UNASSIGNED));
    small.unitPtr->receive(smallDrive);
    const Core::OperationReturn refused = erase(smallDrive, PD::ATTR_VALUE_ERASE_PATTERN_2);
    EXPECT_EQ(status(refused), OR::ATTR_VALUE_STATUS_FAILURE);
    // A successful erase reads twice, once for the length and once for the whole record; here the
    // first read is already enough to refuse.
    EXPECT_EQ(small.opcodes(), std::vector<unsigned int>{0xE5});
}

// One row of the physical drive table: the attributes given to the drive and the text the filter
// must answer with, "available" meaning that the erase is offered.
struct Offer {
    const char* driveType;
    const char* status;  // null: none reported
    const char* eraseStatus;
    const char* reason;
};

// The rows show three conditions that must hold together: the drive holds no array data, its
// status is a working one, and its erase status is neither erasing nor completed. An erase-aborted
// status counts as working only when the erase status confirms it; without one the drive is
// refused.
TEST(EraseDrive, APhysicalDriveIsOfferedInAWorkingStateUnlessItHoldsArrayDataOrAnEraseIsUnderWay) {
    // Physical drives get this one reason for each kind of refusal, so a failing row has to be
    // told apart by the values printed with it.
    const char* notErasable = "ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS";
    const Offer cases[] = {
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_OK, nullptr, "available"},
        {PD::ATTR_VALUE_DRIVE_TYPE_SPARE, PD::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE, nullptr, "available"},
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_FAILED, nullptr, notErasable},
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, nullptr, nullptr, notErasable},
        {PD::ATTR_VALUE_DRIVE_TYPE_DATA, PD::ATTR_VALUE_STATUS_OK, nullptr, notErasable},
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_OK, PD::ATTR_VALUE_ERASE_STATUS_ERASING,
         notErasable},
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_OK, PD::ATTR_VALUE_ERASE_STATUS_COMPLETED,
         notErasable},
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_OK, PD::ATTR_VALUE_ERASE_STATUS_ABORTED,
         "available"},
        // As the reader shows a stopped or failed erase: the drive's status tells of it, and the
        // drive may be erased again, unless it has failed since.
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_ERASE_ABORTED, PD::ATTR_VALUE_ERASE_STATUS_ABORTED,
         "available"},
        {PD::ATTR_VALUE_DRIVE_TYPE_SPARE, PD::ATTR_VALUE_STATUS_ERASE_FAILED, PD::ATTR_VALUE_ERASE_STATUS_FAILED,
         "available"},
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_FAILED, PD::ATTR_VALUE_ERASE_STATUS_ABORTED,
         notErasable},
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_ERASE_COMPLETED,
         PD::ATTR_VALUE_ERASE_STATUS_COMPLETED, notErasable},
        {PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, PD::ATTR_VALUE_STATUS_ERASE_ABORTED, nullptr, notErasable},
        {PD::ATTR_VALUE_DRIVE_TYPE_DATA, PD::ATTR_VALUE_STATUS_ERASE_ABORTED, PD::ATTR_VALUE_ERASE_STATUS_ABORTED,
         notErasable},
    };
    for (const Offer& c : cases) {
        EraseController box;
        configure(box.controller.unitPtr);
        box.supportErase();
        const DevicePtr drive = box.physical(9);
        set(drive, PD::ATTR_NAME_DRIVE_TYPE, c.driveType);
        // A null leaves the attribute unset, and a drive without a status is refused just like a
        // failed one.
        if (c.status) set(drive, PD::ATTR_NAME_STATUS, c.status);
        if (c.eraseStatus) set(drive, PD::ATTR_NAME_ERASE_STATUS, c.eraseStatus);
        EXPECT_EQ(reasonOf(Operations::WriteEraseDrive().pFilter()->apply(drive)), c.reason)
            << c.driveType << " " << (c.status ? c.status : "-") << " " << (c.eraseStatus ? c.eraseStatus : "-");
    }
    // An active spare rebuilding for a failed drive holds data too.
    EraseController box;
    // The table offers a spare in predictive failure; this one differs in rebuilding and in being
    // marked active.
    configure(box.controller.unitPtr);
    box.supportErase();
    const DevicePtr spare = box.physical(10);
    set(spare, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_SPARE);
    set(spare, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_REBUILDING);
    set(spare, PD::ATTR_NAME_IS_ACTIVE_SPARE, PD::ATTR_VALUE_IS_ACTIVE_SPARE_TRUE);
    EXPECT_EQ(reasonOf(Operations::WriteEraseDrive().pFilter()->apply(spare)), notErasable);
}

// Each step lifts one obstacle and expects the next reason, which pins the order of the checks:
// erase support, then use by the host, then status.
TEST(EraseDrive, ALogicalDriveNeedsEraseSupportThenNoUseByTheHostAndAGoodStatus) {
    EraseController box;
    configure(box.controller.unitPtr);
    const DevicePtr drive = ScriptedController::addLogicalDrive(box.array, 0);
    // The filter is fetched once and applied after each change, so it must look at the drive's
    // current attributes on every call.
    const Common::shared_ptr<Core::Filter> filter = Operations::WriteEraseDrive().pFilter();
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_SUPPORTED");
    box.supportErase();
    // With the attribute gone the use is unknown, and the filter treats unknown as in use.
    drive->Clear(Common::string(LD::ATTR_NAME_DRIVE_IN_USE_BY_OS));
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS");
    set(drive, LD::ATTR_NAME_DRIVE_IN_USE_BY_OS, LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE);
    // No status has been set so far, and a missing status counts as not OK.
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK");
    set(drive, LD::ATTR_NAME_STATUS, LD::ATTR_VALUE_STATUS_OK);
    EXPECT_EQ(reasonOf(filter->apply(drive)), "available");
    set(box.controller.unitPtr, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
    set(drive, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
    // Everything else still passes at this point, so the remote location alone causes this answer.
    EXPECT_EQ(reasonOf(filter->apply(drive)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
}

// The controller keeps its erase flag on a logical drive whose erase was stopped or failed, so
// the drive's status reads as an erase in progress; it may be erased again all the same.
TEST(EraseDrive, ALogicalDriveWhoseEraseStoppedOrFailedIsOfferedAgain) {
    // A logical drive gets the physical drive's reason when its erase is running or completed, and
    // the logical status reason in the other refusals.
    const char* notErasable = "ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS";
    const char* statusNotOk = "ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK";
    // The erase status is decisive only while the drive's status reads as an erase in progress. A
    // failed or recovering drive stays refused even though its last erase was aborted or failed.
    const struct {
        const char* status;
        const char* eraseStatus;  // null: none read
        const char* reason;
    } cases[] = {
        {LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, LD::ATTR_VALUE_ERASE_STATUS_ABORTED, "available"},
        {LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, LD::ATTR_VALUE_ERASE_STATUS_FAILED, "available"},
        {LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, LD::ATTR_VALUE_ERASE_STATUS_ERASING, notErasable},
        {LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, LD::ATTR_VALUE_ERASE_STATUS_COMPLETED, notErasable},
        // The erase state could not be read: nothing says the erase has ended.
        {LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, nullptr, statusNotOk},
        {LD::ATTR_VALUE_STATUS_FAILED, LD::ATTR_VALUE_ERASE_STATUS_ABORTED, statusNotOk},
        {LD::ATTR_VALUE_STATUS_RECOVERING, LD::ATTR_VALUE_ERASE_STATUS_FAILED, statusNotOk},
    };
    for (const auto& c : cases) {
        EraseController box;
        configure(box.controller.unitPtr);
        box.supportErase();
        const DevicePtr drive = ScriptedController::addLogicalDrive(box.array, 0);
        set(drive, LD::ATTR_NAME_DRIVE_IN_USE_BY_OS, LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE);
        set(drive, LD::ATTR_NAME_STATUS, c.status);
        if (c.eraseStatus) set(drive, LD::ATTR_NAME_ERASE_STATUS, c.eraseStatus);
        EXPECT_EQ(reasonOf(Operations::WriteEraseDrive().pFilter()->apply(drive)), c.reason)
            << c.status << " " << (c.eraseStatus ? c.eraseStatus : "-");
    }
}

// Queued, erasing, failed and aborted can all be stopped, while re-enabling needs a completed
// erase. The controller is not given the erase feature here, and both operations are offered all
// the same.
TEST(EraseDrive, StopIsOfferedForEveryEraseButACompletedOneAndReenableOnlyForThat) {
    // These are the logical drive's value names, set below on a physical drive's attribute, so the
    // filters have to recognise them there too.
    const char* states[] = {nullptr,
                            LD::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE,
                            LD::ATTR_VALUE_ERASE_STATUS_ERASING,
                            LD::ATTR_VALUE_ERASE_STATUS_FAILED,
                            LD::ATTR_VALUE_ERASE_STATUS_ABORTED,
                            LD::ATTR_VALUE_ERASE_STATUS_COMPLETED};
    for (const char* state : states) {
        EraseController box;
        configure(box.controller.unitPtr);
        const DevicePtr drive = box.physical(4);
        if (state) set(drive, PD::ATTR_NAME_ERASE_STATUS, state);
        const std::string stop = reasonOf(Operations::WriteStopDriveErase().pFilter()->apply(drive));
        const std::string enable = reasonOf(Operations::WriteEnableErasedDrive().pFilter()->apply(drive));
        // The null case must come first, because building a std::string from a null pointer in the
        // next condition is undefined.
        if (state == nullptr) {
            EXPECT_EQ(stop, "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_RUNNING");
            EXPECT_EQ(enable, "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_RUNNING");
        } else if (std::string(state) == LD::ATTR_VALUE_ERASE_STATUS_COMPLETED) {
            EXPECT_EQ(stop, "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_COMPLETED");
            EXPECT_EQ(enable, "available");
        } else {
            EXPECT_EQ(stop, "available") << state;
            EXPECT_EQ(enable, "ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_YET_COMPLETED") << state;
        }
    }
}

// A single drive is asked only for the pattern; a controller is also asked which roles of drives
// to include. Pattern 1 is not among the choices, although a request naming it is carried out.
TEST(EraseDrive, TheTreeOffersThreePatternsAndOnAControllerTheRolesItHasDrivesFor) {
    EraseController box;
    Operations::WriteEraseDrive operation;
    const DevicePtr drive = ScriptedController::addLogicalDrive(box.array, 0);
    EXPECT_EQ(classNames(operation.getCapabilityPtr(drive)), Strings{PD::ATTR_NAME_ERASE_PATTERN});
    EXPECT_EQ(offered(classFor(operation.getCapabilityPtr(drive), PD::ATTR_NAME_ERASE_PATTERN)),
              (Strings{"ATTR_VALUE_ERASE_PATTERN_2", "ATTR_VALUE_ERASE_PATTERN_3", "ATTR_VALUE_ERASE_PATTERN_4*"}));
    set(box.physical(20), PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_SPARE);
    set(box.physical(21), PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
    // The tree is built after drives 20 and 21 have their types, since the role questions depend
    // on the drives present.
    const Common::shared_ptr<Core::Capability> tree = operation.getCapabilityPtr(box.controller.unitPtr);
    EXPECT_EQ(classNames(tree), (Strings{PD::ATTR_NAME_ERASE_PATTERN, CAC::ATTR_NAME_ERASE_SPARE_DRIVES,
                                         CAC::ATTR_NAME_ERASE_UNASSIGNED_DRIVES}));
    // The star falls on true for spares but on false for unassigned drives, so the two questions
    // start from opposite answers.
    EXPECT_EQ(offered(classFor(tree, CAC::ATTR_NAME_ERASE_SPARE_DRIVES)),
              (Strings{"ATTR_VALUE_ERASE_SPARE_DRIVES_FALSE", "ATTR_VALUE_ERASE_SPARE_DRIVES_TRUE*"}));
    EXPECT_EQ(offered(classFor(tree, CAC::ATTR_NAME_ERASE_UNASSIGNED_DRIVES)),
              (Strings{"ATTR_VALUE_ERASE_UNASSIGNED_DRIVES_FALSE*", "ATTR_VALUE_ERASE_UNASSIGNED_DRIVES_TRUE"}));
}

}  // namespace erasedrive_test
