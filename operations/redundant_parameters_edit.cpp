#include "operations/redundant_parameters_edit.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"

namespace Operations {
namespace RedundantParametersEdit {

namespace {

constexpr uint8_t kSettingsChanged = 0x80;

}  // namespace

bool read(BMICDevice& device, Record& record, Core::OperationReturn& result) {
    SenseControllerCommand<SenseRedundantParameterTrait> sense(0, 0);
    // From the controller itself: a change another writer made to the block since discovery stays.
    sense.PassThrough(true);
    if (!DeviceCommandReturn::executeCommand(sense, device, result) || !result) return false;
    record = sense.result();
    return true;
}

void write(BMICDevice& device, Record& record, Core::OperationReturn& result) {
    record->bSlotControlFlags |= kSettingsChanged;
    SetControllerCommand<SetRedundantParameterTrait> set(record, 0, 0);
    DeviceCommandReturn::executeCommand(set, device, result);
}

}  // namespace RedundantParametersEdit
}  // namespace Operations
