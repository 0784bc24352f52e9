/*
 * Gives a tape drive its identity from its device number, which is published as an attribute,
 * compared for equality and written into the drive's key.
 */
#include "schema/tapedrive.h"

#include "common/conversion.h"

namespace Schema {

namespace TD = Interface::StorageMod::TapeDrive;

TapeDrive::TapeDrive(void* const& handle, unsigned short driveNumber)
    : ConcreteSCSIDevice(handle), m_number(driveNumber) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, TD::ATTR_VALUE_TYPE_TAPE_DRIVE));
    Receive(Core::Attribute(TD::ATTR_NAME_DEVICE_NUMBER, Conversion::toString(m_number)));
}

TapeDrive::TapeDrive(const TapeDrive& other)
    : KindBase(other), BMICForwardDevice(other), ConcreteSCSIDevice(other), m_number(other.m_number) {}

TapeDrive::~TapeDrive() {}

// A device of another kind makes the cast null and so compares unequal. The handle takes no part,
// so the same number reached through a different handle still matches.
bool TapeDrive::operator==(const Core::Device& other) const {
    const TapeDrive* drive = dynamic_cast<const TapeDrive*>(&other);
    return drive != 0 && drive->m_number == m_number;
}

Common::string TapeDrive::toStringImpl() const {
    return joinedKey({anchorKeyOf(*this), ",TD:", Conversion::toString(m_number)});
}

Core::OperationReturn TapeDrive::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorTapeDrive>(*this, visitor);
}

}  // namespace Schema
