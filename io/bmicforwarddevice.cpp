/*
 * Passes each BMIC call of a device to the nearest ancestor that implements BMICDevice. The
 * ancestor is looked up anew on every call and nothing is remembered here, so a change in the
 * device tree takes effect at the next call. Without such an ancestor the queries answer false or
 * 0 and the other calls do nothing.
 */
#include "io/bmicforwarddevice.h"

#include "io/nearest_ancestor.h"

bool BMICForwardDevice::isRemote() const {
    Common::shared_ptr<Core::Device> holder(nullptr);
    // holder is declared outside the lookup, so it lasts until the call through target is done.
    BMICDevice* target = nearestAncestorImplementing<BMICDevice>(this, holder);
    return target ? target->isRemote() : false;
}

uint16_t BMICForwardDevice::maxLogicalUnits() const {
    Common::shared_ptr<Core::Device> holder(nullptr);
    BMICDevice* target = nearestAncestorImplementing<BMICDevice>(this, holder);
    return target ? target->maxLogicalUnits() : 0;
}

uint16_t BMICForwardDevice::maxPhysicalUnits() const {
    Common::shared_ptr<Core::Device> holder(nullptr);
    BMICDevice* target = nearestAncestorImplementing<BMICDevice>(this, holder);
    return target ? target->maxPhysicalUnits() : 0;
}

// false can also mean that no ancestor takes BMIC commands; the request is then untouched.
bool BMICForwardDevice::sendBMICCommand(BMICRequest& request) const {
    Common::shared_ptr<Core::Device> holder(nullptr);
    BMICDevice* target = nearestAncestorImplementing<BMICDevice>(this, holder);
    return target ? target->sendBMICCommand(request) : false;
}

void BMICForwardDevice::forgetAnswer(const BMICRequest& request) {
    Common::shared_ptr<Core::Device> holder(nullptr);
    if (BMICDevice* target = nearestAncestorImplementing<BMICDevice>(this, holder)) target->forgetAnswer(request);
}

uint32_t BMICForwardDevice::readSizeFromCacheFor(const unsigned char& opcode) {
    Common::shared_ptr<Core::Device> holder(nullptr);
    BMICDevice* target = nearestAncestorImplementing<BMICDevice>(this, holder);
    return target ? target->readSizeFromCacheFor(opcode) : 0;
}

// Without a target the size is dropped, and readSizeFromCacheFor answers 0.
void BMICForwardDevice::WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) {
    Common::shared_ptr<Core::Device> holder(nullptr);
    if (BMICDevice* target = nearestAncestorImplementing<BMICDevice>(this, holder))
        target->WriteSizeToCacheFor(opcode, size);
}
