/*
 * Sends an erase request for one drive by reading the controller's erase-state record, zeroing its
 * words, setting one of them and writing the record back. The record is seen through two word
 * arrays, one for physical and one for logical drives, and wordNumber picks the index for both the
 * request and the availability check. noWordReason and erasableStatusReason return null when the
 * drive passes, and they can be asked before sendRequest without any command being sent here.
 */
#include "operations/erase_state_request.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "operations/configmodnames.h"
#include "operations/settings_support.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "schema/storagemodnames.h"

namespace Operations {
namespace EraseState {

namespace {

namespace PD = Interface::StorageMod::PhysicalDrive;
namespace LD = Interface::StorageMod::LogicalDrive;
using EraseBuffer = Common::copy_ptr<_ERASE_STATE>;

template <class Words>
void clear(const Words& words) {
    for (unsigned int i = 0; i < words.size(); ++i) *words[i] = 0;
}

bool isPhysical(const Core::Device& drive) {
    return drive.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE;
}

// The drive's number in its word array (a physical drive's among the physical drives, anything
// else as a logical drive); false when the array of `words` words has none at that number.
bool wordNumber(const Core::Device& drive, unsigned int words, unsigned int& number) {
    // The number is only meaningful when the result is true, because a number out of range is
    // stored before it is compared. Numbers count from 0: an array of 128 words accepts 0 to 127
    // and turns 128 away.
    if (isPhysical(drive)) {
        const Schema::PhysicalDrive* physical = dynamic_cast<const Schema::PhysicalDrive*>(&drive);
        if (physical == nullptr) return false;
        number = physical->physicalDriveNumber();
    } else {
        const Schema::LogicalDrive* logical = dynamic_cast<const Schema::LogicalDrive*>(&drive);
        if (logical == nullptr) return false;
        number = logical->logicalDriveNumber();
    }
    return number < words;
}

}  // namespace

// The drive object itself must also be a BMICDevice, as the word arrays are sized from it. One
// that is not gets the same refusal as a drive whose number lies beyond the array.
const char* noWordReason(const Core::Device& drive) {
    const BMICDevice* bmic = dynamic_cast<const BMICDevice*>(&drive);
    unsigned int number = 0;
    if (bmic != nullptr) {
        // The arrays' sizes follow from the controller alone, so an empty record tells them.
        const EraseBuffer empty;
        // The array is chosen by the same isPhysical test that wordNumber uses, so size and number
        // refer to the same array.
        const unsigned int words = isPhysical(drive) ? PhysicalDriveEraseWords(*bmic, empty).size()
                                                     : LogicalDriveEraseWords(*bmic, empty).size();
        if (wordNumber(drive, words, number)) return nullptr;
    }
    return Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_SUPPORTED;
}

// The outcome travels in result, which executeCommand receives for both commands. The read has to
// come first because the record it returns is the buffer that is written back.
Core::OperationReturn sendRequest(Core::Device& drive, BMICDevice& bmic, uint16_t word) {
    Core::OperationReturn result = Settings::success();
    SenseControllerCommand<SenseDriveEraseProgressTrait> sense(0, 0);
    if (!DeviceCommandReturn::executeCommand(sense, bmic, result)) return result;
    EraseBuffer record = sense.result();
    const LogicalDriveEraseWords logical(bmic, record);
    const PhysicalDriveEraseWords physical(bmic, record);
    // Both arrays are cleared although only one will hold the request. Words left over from the
    // read would otherwise go back to the controller along with the new one.
    clear(logical);
    clear(physical);
    const bool physicalDrive = isPhysical(drive);
    unsigned int number = 0;
    // The record has no word for this drive: a request elsewhere would name another drive.
    if (!wordNumber(drive, physicalDrive ? physical.size() : logical.size(), number)) return Settings::failure();
    if (physicalDrive)
        *physical[number] = word;
    else
        *logical[number] = word;
    // The words are put back into the record before the write command is built from it. If either
    // array cannot be written back, no command is sent.
    if (!physical.WriteTo(record) || !logical.WriteTo(record)) return Settings::failure();
    SetControllerCommand<EraseDriveTrait> erase(record, 0, 0);
    DeviceCommandReturn::executeCommand(erase, bmic, result);
    return result;
}

// A drive without an erase status passes, and so does one whose status is aborted or failed. Every
// other status is refused, including a value this code does not know.
const char* erasableStatusReason(const Core::Device& drive) {
    if (!drive.hasAttribute(LD::ATTR_NAME_ERASE_STATUS) || endedUnfinished(drive)) return nullptr;
    return Interface::ConfigMod::UnavailableOperationReason::
        ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS;
}

bool endedUnfinished(const Core::Device& drive) {
    if (!drive.hasAttribute(LD::ATTR_NAME_ERASE_STATUS)) return false;
    const Common::string status = drive.getValueFor(LD::ATTR_NAME_ERASE_STATUS);
    return status == LD::ATTR_VALUE_ERASE_STATUS_ABORTED || status == LD::ATTR_VALUE_ERASE_STATUS_FAILED;
}

}  // namespace EraseState
}  // namespace Operations
