#include "schema/array.h"

#include "common/conversion.h"

namespace Schema {

namespace A = Interface::StorageMod::Array;

Array::Array(unsigned short arrayNumber, const LogicalDriveMap& logical, const PhysicalDriveMap& data,
             const PhysicalDriveMap& transientData, const PhysicalDriveMap& spares, const PhysicalDriveMap& active,
             const PhysicalDriveMap& failed)
    : number(arrayNumber),
      logicalDrives(logical),
      dataDrives(data),
      transientDataDrives(transientData),
      spareDrives(spares),
      activeSpares(active),
      failedDrives(failed),
      deleted(false) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, A::ATTR_VALUE_TYPE_ARRAY));
    Receive(Core::Attribute(A::ATTR_NAME_ARRAY_NUMBER, Conversion::toString(number)));
}

Array::Array(const Array& other)
    : KindBase(other),
      BMICForwardDevice(other),
      number(other.number),
      logicalDrives(other.logicalDrives),
      dataDrives(other.dataDrives),
      transientDataDrives(other.transientDataDrives),
      spareDrives(other.spareDrives),
      activeSpares(other.activeSpares),
      failedDrives(other.failedDrives),
      deleted(other.deleted) {}

Array::~Array() {}

bool Array::operator==(const Core::Device& other) const {
    const Array* array = dynamic_cast<const Array*>(&other);
    return array != 0 && array->dataDrives == dataDrives;
}

void Array::UpdateWith(DevicePtr other) {
    const Array* fresh = dynamic_cast<const Array*>(other.get());
    if (fresh == 0) return;
    number = fresh->number;
    logicalDrives = fresh->logicalDrives;
    dataDrives = fresh->dataDrives;
    transientDataDrives = fresh->transientDataDrives;
    spareDrives = fresh->spareDrives;
    activeSpares = fresh->activeSpares;
    failedDrives = fresh->failedDrives;
    deleted = false;
}

Common::string Array::driveTypeMixing(const unsigned char& code) {
    switch (code) {
        case 1:
            return A::ATTR_VALUE_DRIVE_TYPE_MIXING_NO_RESTRICTION;
        case 2:
            return A::ATTR_VALUE_DRIVE_TYPE_MIXING_SAS_ONLY;
        case 3:
            return A::ATTR_VALUE_DRIVE_TYPE_MIXING_SATA_ONLY;
        default:
            return A::ATTR_VALUE_DRIVE_TYPE_MIXING_NOT_ALLOWED;
    }
}

Common::string Array::toStringImpl() const { return anchorKeyOf(*this) + ",A:" + Conversion::toString(number); }

Core::OperationReturn Array::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorArray>(*this, visitor);
}

}  // namespace Schema
