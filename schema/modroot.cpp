#include "schema/modroot.h"

#include "common/conversion.h"

namespace Schema {

namespace {
unsigned int s_rootCounter = 0;
}

ModRoot::ModRoot() {
    takeKeyAndSelf();
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                            Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT));
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID, m_key));
}

ModRoot::ModRoot(const ModRoot& other) : KindBase(other), m_key(other.m_key), m_self(this) {}

namespace {

// Links recorded both ways (an array and its drives, a controller and its paths) hold each
// other; dropping them lets the devices go with the tree.
void dropAssociations(Core::Device& device) {
    Core::OperationReturnList none;
    device.DeleteAssociations(none);
    for (Core::DeviceIterator it = device.beginChild(); it != device.endChild(); ++it) dropAssociations(**it);
}

}  // namespace

ModRoot::~ModRoot() {
    dropAssociations(*this);
    // The root is being destroyed by its owner; its own pointer must not
    // delete it a second time.
    m_self.releaseWithNoDeletion();
}

void ModRoot::takeKeyAndSelf() {
    m_key = Common::string("MR:") + Conversion::toString(s_rootCounter);
    ++s_rootCounter;
    m_self = DevicePtr(this);
}

bool ModRoot::operator==(const Core::Device& other) const {
    const ModRoot* root = dynamic_cast<const ModRoot*>(&other);
    return root != 0 && root->m_key == m_key;
}

DevicePtr ModRoot::getDevicePtr() const { return m_self; }

Common::string ModRoot::toStringImpl() const { return m_key; }

Core::OperationReturn ModRoot::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorModRoot>(*this, visitor);
}

}  // namespace Schema
