/*
 * Holds what is known of one array: its number, its logical drives and its drives by role, each as
 * a bit map. Equality looks at the data drives, while the text key is built from the array number,
 * so the two can disagree after a renumbering. UpdateWith carries freshly read state into an
 * object already in the tree.
 */
#include "schema/array.h"

#include "common/conversion.h"

namespace Schema {

namespace A = Interface::StorageMod::Array;

Array::Array(unsigned short arrayNumber, const LogicalDriveMap& logical, const PhysicalDriveMap& data,
             const PhysicalDriveMap& transientData, const PhysicalDriveMap& spares, const PhysicalDriveMap& active,
             const PhysicalDriveMap& failed)
    : m_number(arrayNumber),
      m_logicalDrives(logical),
      m_dataDrives(data),
      m_transientDataDrives(transientData),
      m_spareDrives(spares),
      m_activeSpares(active),
      m_failedDrives(failed),
      m_deleted(false) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, A::ATTR_VALUE_TYPE_ARRAY));
    Receive(Core::Attribute(A::ATTR_NAME_ARRAY_NUMBER, Conversion::toString(m_number)));
}

Array::Array(const Array& other)
    : KindBase(other),
      BMICForwardDevice(other),
      m_number(other.m_number),
      m_logicalDrives(other.m_logicalDrives),
      m_dataDrives(other.m_dataDrives),
      m_transientDataDrives(other.m_transientDataDrives),
      m_spareDrives(other.m_spareDrives),
      m_activeSpares(other.m_activeSpares),
      m_failedDrives(other.m_failedDrives),
      m_deleted(other.m_deleted) {}

Array::~Array() {}

// A device of another kind is unequal. Number, spares and failed drives may differ without making
// it another array.
bool Array::operator==(const Core::Device& other) const {
    const Array* array = asKind<Array>(other);
    return array != 0 && array->m_dataDrives == m_dataDrives;
}

// Any other kind of device leaves the array untouched.
void Array::UpdateWith(DevicePtr other) {
    const Array* fresh = dynamic_cast<const Array*>(other.get());
    if (fresh == 0) return;
    m_number = fresh->m_number;
    m_logicalDrives = fresh->m_logicalDrives;
    m_dataDrives = fresh->m_dataDrives;
    m_transientDataDrives = fresh->m_transientDataDrives;
    m_spareDrives = fresh->m_spareDrives;
    m_activeSpares = fresh->m_activeSpares;
    m_failedDrives = fresh->m_failedDrives;
    // An array that was just found again exists, so an earlier deletion mark is dropped.
    m_deleted = false;
}

Common::string Array::driveTypeMixing(const unsigned char& code) {
    switch (code) {
        case 1:
            return A::ATTR_VALUE_DRIVE_TYPE_MIXING_NO_RESTRICTION;
        case 2:
            return A::ATTR_VALUE_DRIVE_TYPE_MIXING_SAS_ONLY;
        case 3:
            return A::ATTR_VALUE_DRIVE_TYPE_MIXING_SATA_ONLY;
        // Takes in 0 and codes not listed, so an unknown code reads as the strictest answer.
        default:
            return A::ATTR_VALUE_DRIVE_TYPE_MIXING_NOT_ALLOWED;
    }
}

// Array number 2 gives the anchor's key followed by ",A:2".
Common::string Array::toStringImpl() const {
    return joinedKey({anchorKeyOf(*this), ",A:", Conversion::toString(m_number)});
}

Core::OperationReturn Array::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorArray>(*this, visitor);
}

}  // namespace Schema
