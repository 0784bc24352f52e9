#include "modules/qrmcommon.h"

#include "modules/internal/fresh_reads.h"
#include "storage/box_readings.h"

void QRMCommon::BeginCommandLine() {
    FreshReads::forget();
    BoxReadings::forgetAll();
}

Core::OperationReturnList QRMCommon::ReadAfresh(Common::shared_ptr<Core::Device> device,
                                                const Core::Device::ReenumeratePredicate& predicate) {
    const Core::OperationReturnList returns = Reread(device, predicate);
    FreshReads::record(device);
    return returns;
}

bool QRMCommon::IsFresh(Common::shared_ptr<Core::Device> device) { return FreshReads::isFresh(device); }

unsigned long QRMCommon::WritesSoFar() { return FreshReads::writesSoFar(); }
