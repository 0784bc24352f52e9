/*
 * Passes the SCSI calls of a device to its nearest ancestor that implements SCSIDevice, searching
 * anew on each call while the holder keeps that ancestor alive until the call returns. With no
 * such ancestor, sends and rescans report false, the size limit is 0 and forgetAnswer does
 * nothing.
 */
#include "io/scsiforwarddevice.h"

#include "io/nearest_ancestor.h"

bool SCSIForwardDevice::sendSCSICommand(SCSIRequest& request) const {
    Common::shared_ptr<Core::Device> holder(nullptr);
    SCSIDevice* target = nearestAncestorImplementing<SCSIDevice>(this, holder);
    return target ? target->sendSCSICommand(request) : false;
}

uint32_t SCSIForwardDevice::bufferSizeLimit() const {
    Common::shared_ptr<Core::Device> holder(nullptr);
    SCSIDevice* target = nearestAncestorImplementing<SCSIDevice>(this, holder);
    return target ? target->bufferSizeLimit() : 0;
}

void SCSIForwardDevice::forgetAnswer(const SCSIRequest& request) {
    Common::shared_ptr<Core::Device> holder(nullptr);
    if (SCSIDevice* target = nearestAncestorImplementing<SCSIDevice>(this, holder)) target->forgetAnswer(request);
}

bool SCSIForwardDevice::rescanScsiBus() const {
    Common::shared_ptr<Core::Device> holder(nullptr);
    SCSIDevice* target = nearestAncestorImplementing<SCSIDevice>(this, holder);
    return target ? target->rescanScsiBus() : false;
}
