/*
 * Keeps track of what the current command line has read for itself, with the state held by
 * FreshReads. BeginCommandLine has to run before each command line, or readings of the previous
 * one would still count.
 */
#include "modules/qrmcommon.h"

#include "modules/cqrmmodroot.h"
#include "modules/internal/fresh_reads.h"
#include "schema/storagesystem.h"
#include "storage/box_readings.h"

void QRMCommon::BeginCommandLine() {
    FreshReads::forget();
    BoxReadings::forgetAll();
    const Common::shared_ptr<Core::Device> root = CQRMModRoot::pExistingRoot();
    // There may be no root yet, and then there is no mark to age.
    if (root.get() != nullptr) Schema::ageRemoteControllersMark(*root);
}

Core::OperationReturnList QRMCommon::ReadAfresh(Common::shared_ptr<Core::Device> device,
                                                const Core::Device::ReenumeratePredicate& predicate) {
    const Core::OperationReturnList returns = Reread(device, predicate);
    // Recorded only after Reread, which consults the same record and would skip clearing the cache
    // if the device were already in it.
    FreshReads::record(device);
    return returns;
}

bool QRMCommon::IsFresh(Common::shared_ptr<Core::Device> device) { return FreshReads::isFresh(device); }

unsigned long QRMCommon::WritesSoFar() { return FreshReads::writesSoFar(); }
