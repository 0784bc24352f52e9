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
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID, key));
}

ModRoot::ModRoot(const ModRoot& other) : KindBase(other), key(other.key), self(this) {}

ModRoot::~ModRoot() {
    // The root is being destroyed by its owner; its own pointer must not
    // delete it a second time.
    self.releaseWithNoDeletion();
}

void ModRoot::takeKeyAndSelf() {
    key = Common::string("MR:") + Conversion::toString(s_rootCounter);
    ++s_rootCounter;
    self = DevicePtr(this);
}

bool ModRoot::operator==(const Core::Device& other) const {
    const ModRoot* root = dynamic_cast<const ModRoot*>(&other);
    return root != 0 && root->key == key;
}

DevicePtr ModRoot::getDevicePtr() const { return self; }

Common::string ModRoot::toStringImpl() const { return key; }

Core::OperationReturn ModRoot::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorModRoot>(*this, visitor);
}

}  // namespace Schema
