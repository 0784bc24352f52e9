/*
 * Implements two parallel kinds of drive group, one for mirrors and one for parity. Each publishes
 * its type and number as attributes, which decide equality and key, and keeps its drive numbers in
 * a field. Since equality ignores the drives, a rediscovered group matches the old one by number
 * and UpdateWith then has to carry the new drives over.
 */
#include "schema/drivegroup.h"

#include "common/conversion.h"

namespace Schema {

namespace MG = Interface::StorageMod::MirrorGroup;
namespace PG = Interface::StorageMod::ParityGroup;

namespace {
// Uses the direct parent, where anchorKeyOf would go up to the controller or storage system. Group
// numbers can repeat from one logical drive to another, so the nearer key is needed to keep them
// apart. A group without a parent gets an empty prefix.
Common::string parentKeyOf(const Core::Device& device) {
    DevicePtr parent = device.pParent();
    return parent.get() != 0 ? parent->toString() : Common::string("");
}
}  // namespace

MirrorGroup::MirrorGroup(const unsigned char& number, const DriveNumberList& driveNumbers) : m_drives(driveNumbers) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, MG::ATTR_VALUE_TYPE_MIRROR_GROUP));
    Receive(Core::Attribute(MG::ATTR_NAME_MIRROR_GROUP_NUMBER, Conversion::toString(number)));
}

MirrorGroup::MirrorGroup(const MirrorGroup& other) : KindBase(other), m_drives(other.m_drives) {}

MirrorGroup::~MirrorGroup() {}

bool MirrorGroup::operator==(const Core::Device& other) const {
    // The type is compared along with the number, so mirror group 1 never equals parity group 1.
    return sameTypedNumber(*this, other, MG::ATTR_VALUE_TYPE_MIRROR_GROUP, MG::ATTR_NAME_MIRROR_GROUP_NUMBER);
}

// A group whose drives changed under the same number must link the new
// drives, not the ones it was first found with.
void MirrorGroup::UpdateWith(DevicePtr other) {
    // If group 1 held drives 2 and 3 and is found again with 2 and 5, the list becomes 2 and 5: it
    // is replaced, not merged. Null or another kind changes nothing.
    const MirrorGroup* fresh = dynamic_cast<const MirrorGroup*>(other.get());
    if (fresh != 0) m_drives = fresh->m_drives;
}

Common::string MirrorGroup::toStringImpl() const {
    // Group 1 below a parent with key "K" gives "K,MG:1".
    return joinedKey({parentKeyOf(*this), ",MG:", getValueFor(MG::ATTR_NAME_MIRROR_GROUP_NUMBER)});
}

Core::OperationReturn MirrorGroup::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorMirrorGroup>(*this, visitor);
}

ParityGroup::ParityGroup(const unsigned char& number, const DriveNumberList& driveNumbers) : m_drives(driveNumbers) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, PG::ATTR_VALUE_TYPE_PARITY_GROUP));
    Receive(Core::Attribute(PG::ATTR_NAME_PARITY_GROUP_NUMBER, Conversion::toString(number)));
}

// The number travels with the attributes in the base; the drive list is a field of this class and
// has to be copied here.
ParityGroup::ParityGroup(const ParityGroup& other) : KindBase(other), m_drives(other.m_drives) {}

ParityGroup::~ParityGroup() {}

bool ParityGroup::operator==(const Core::Device& other) const {
    return sameTypedNumber(*this, other, PG::ATTR_VALUE_TYPE_PARITY_GROUP, PG::ATTR_NAME_PARITY_GROUP_NUMBER);
}

void ParityGroup::UpdateWith(DevicePtr other) {
    const ParityGroup* fresh = dynamic_cast<const ParityGroup*>(other.get());
    // Only the drives are taken over; the number needs no update between groups that compared
    // equal.
    if (fresh != 0) m_drives = fresh->m_drives;
}

Common::string ParityGroup::toStringImpl() const {
    return joinedKey({parentKeyOf(*this), ",PG:", getValueFor(PG::ATTR_NAME_PARITY_GROUP_NUMBER)});
}

Core::OperationReturn ParityGroup::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorParityGroup>(*this, visitor);
}

}  // namespace Schema
