/*
 * Keeps a node's place in the device tree and answers queries about its operations, associations
 * and reasons under a mutex that parent and child can share. receive() adopts a new child or
 * merges it into an equal one, and clear() takes a child out; both tell TypeSearch that the tree
 * changed. perform() runs an operation on the node and stamps the result with the device and
 * operation names. The base holds no children, so a kind that does has to override beginChild(),
 * endChild(), addChildImpl() and removeChildImpl() together.
 */
#include "core/device.h"

#include "common/clog.h"
#include "common/conversion.h"
#include "common/sharedtext.h"
#include "common/synchronizationtime.h"
#include "core/deviceassociation.h"
#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "core/typesearch.h"
#include "core/visitordevice.h"

namespace Core {

namespace {

// Children of a device kind that cannot hold any.
DeviceList& noChildren() {
    // The list is allocated once and not freed, so its iterators stay usable while other static
    // objects are destroyed. beginChild() and endChild() both draw on this one list, which is what
    // makes their iterators comparable.
    static DeviceList* none = [] {
        DeviceList* list = new DeviceList();
        list->begin();  // creates the sentinel before any thread shares it
        return list;
    }();
    return *none;
}

const char* const kOperationName = Interface::KELMMod::OperationReturn::ATTR_NAME_OPERATION_NAME;

}  // namespace

Device::Device()
    : m_useParentMutex(true),
      m_parent(0),
      m_listed(nullptr),
      m_stale(false),
      m_foundBy(nullptr),
      m_discovering(nullptr),
      m_writesLeftOut(false),
      m_writesOnDemand(false),
      m_registry(nullptr),
      m_registryKnown(false),
      m_mutex(new Mutex()) {}

// A copy starts outside any tree: no parent, no list entry, no running discovery and a mutex of
// its own. m_writesOnDemand starts false because clone() settles the pending writes on the source
// before it copies.
Device::Device(const Device& other)
    : AttributePublisher(),
      AttributeSource(other),
      DeviceSubscriber(),
      DeviceAssociationSubscriber(),
      OperationSource(),
      PrivateAttributeSource(),
      m_useParentMutex(other.m_useParentMutex),
      m_signature(other.m_signature),
      m_parent(0),
      m_listed(nullptr),
      m_operations(other.m_operations),
      m_associations(other.m_associations),
      m_unavailableReasons(other.m_unavailableReasons),
      m_stale(other.m_stale),
      m_foundBy(other.m_foundBy),
      m_discovering(nullptr),
      m_writesLeftOut(other.m_writesLeftOut),
      m_writesOnDemand(false),
      m_registry(nullptr),
      m_registryKnown(false),
      m_mutex(new Mutex()) {}

Device::~Device() {
    OperationReturnList none;
    DeleteAssociations(none);
    m_unavailableReasons.clear();
}

// A stale device fails perform() with the deleted status until its parent's receive() finds it
// again.
bool Device::isValid() const {
    Lock lock(mutex());
    return !m_stale;
}

bool Device::hasParent() const {
    Lock lock(mutex());
    return m_parent != 0;
}

// Can be empty even when hasParent() is true: for a parent that has no parent itself, the base
// getDevicePtr() has no list entry to return. That function is virtual, so a kind at the top can
// supply its own pointer.
Common::shared_ptr<Device> Device::pParent() const {
    Lock lock(mutex());
    if (m_parent == 0) return Common::shared_ptr<Device>();
    // A parent under this device's lock, which is held already, is read without taking it again.
    if (m_parent->m_mutex.get() == m_mutex.get() && m_parent->m_parent != 0 && m_parent->m_listed != nullptr)
        return *m_parent->m_listed;
    return m_parent->getDevicePtr();
}

// Takes the same two routes as pParent(). The caller gets no ownership, so the pointer is good
// only as long as something else, such as a child list, holds the device.
Device* Device::parentInTree() const {
    {
        Lock lock(mutex());
        if (m_parent == 0) return nullptr;
        if (m_parent->m_mutex.get() == m_mutex.get() && m_parent->m_parent != 0 && m_parent->m_listed != nullptr)
            return m_parent;
    }
    return pParent().get();
}

DeviceIterator Device::beginChild() const {
    Lock lock(mutex());
    return noChildren().begin();
}

DeviceIterator Device::endChild() const {
    Lock lock(mutex());
    return noChildren().end();
}

// Children come before their parent: for a root with children A and B, where A has a child C, the
// order is C, A, B, root. This device's lock is held for the whole walk below it.
void Device::Accept(VisitorDevice& visitor) {
    Lock lock(mutex());
    for (DeviceIterator it = beginChild(); it != endChild(); ++it) (*it)->Accept(visitor);
    visitor.visit(*this);
}

// Matches by operator==, so a different object that describes the same device counts as a child.
bool Device::hasChild(Common::shared_ptr<Device> device) const {
    Lock lock(mutex());
    return findDevice(beginChild(), endChild(), *device) != endChild();
}

Common::string Device::toString() const {
    Lock lock(mutex());
    return toStringImpl();
}

// The base tells no two devices apart. findDevice() relies on this operator, so a kind that keeps
// this version is matched with the first sibling, and receive() merges it there instead of
// adopting it.
bool Device::operator==(const Device&) const {
    Lock lock(mutex());
    return true;
}

// Falls back to walking the siblings when m_listed is not set. A device without a parent yields an
// empty pointer.
Common::shared_ptr<Device> Device::getDevicePtr() const {
    Lock lock(mutex());
    if (m_parent != 0 && m_listed != nullptr) return *m_listed;
    if (m_parent != 0) {
        for (DeviceIterator it = m_parent->beginChild(); it != m_parent->endChild(); ++it)
            if ((*it).get() == this) return *it;
    }
    return Common::shared_ptr<Device>();
}

ReasonIterator Device::beginUnavailableOperationReason() const {
    Lock lock(mutex());
    // The deferred check can add reasons, so it has to run before an iterator is taken.
    registerWritesAskedFor();
    return m_unavailableReasons.begin();
}

ReasonIterator Device::endUnavailableOperationReason() const {
    Lock lock(mutex());
    registerWritesAskedFor();
    return m_unavailableReasons.end();
}

bool Device::hasUnavailableOperationReason(const Common::string& name) const {
    return getUnavailableOperationReason(name).get() != 0;
}

Common::shared_ptr<AttributeSource> Device::getUnavailableOperationReason(const Common::string& name) const {
    Lock lock(mutex());
    registerWritesAskedFor();
    for (ReasonIterator it = m_unavailableReasons.begin(); it != m_unavailableReasons.end(); ++it)
        if ((*it)->getValueFor(kOperationName) == name) return *it;
    return Common::shared_ptr<AttributeSource>();
}

AssociationIterator Device::beginAssociation() const {
    Lock lock(mutex());
    return m_associations.begin();
}

AssociationIterator Device::endAssociation() const {
    Lock lock(mutex());
    return m_associations.end();
}

bool Device::hasAssociation(const Common::string& name) const {
    Lock lock(mutex());
    for (AssociationIterator it = m_associations.begin(); it != m_associations.end(); ++it)
        if ((*it)->name() == name) return true;
    return false;
}

// The placeholder made for an unknown name is not stored in m_associations, so anything added to
// it is lost to this device. Call hasAssociation() first to tell an absent association from a
// stored one.
Common::shared_ptr<DeviceAssociation> Device::getAssociation(const Common::string& name) const {
    Lock lock(mutex());
    for (AssociationIterator it = m_associations.begin(); it != m_associations.end(); ++it)
        if ((*it)->name() == name) return *it;
    // Callers read the members of an absent association as none.
    return Common::shared_ptr<DeviceAssociation>(new DeviceAssociation(name));
}

OperationIterator Device::beginOperation() const {
    Lock lock(mutex());
    registerWritesAskedFor();
    return m_operations.begin();
}

OperationIterator Device::endOperation() const {
    Lock lock(mutex());
    registerWritesAskedFor();
    return m_operations.end();
}

bool Device::hasOperation(const Common::string& name) const { return getOperation(name).get() != 0; }

Common::shared_ptr<DeviceOperation> Device::getOperation(const Common::string& name) const {
    Lock lock(mutex());
    registerWritesAskedFor();
    for (OperationIterator it = m_operations.begin(); it != m_operations.end(); ++it)
        if ((*it)->name() == name) return *it;
    return Common::shared_ptr<DeviceOperation>();
}

// Holds the lock while the operation runs; the mutex is recursive, so the operation can call back
// into this device on the same thread.
OperationReturn Device::perform(Common::shared_ptr<DeviceOperation> operation) {
    using namespace Interface::KELMMod::OperationReturn;
    Lock lock(mutex());
    const bool profiling = Interface::KELMMod::profilingEnabled();
    // Created after the lock is taken, so the published time leaves out any wait for the mutex.
    Common::Synchronization::ReportedTimer timer(profiling);
    // This status stands if the device is stale, since the operation is then not run.
    OperationReturn result(ATTR_VALUE_STATUS_DEVICE_DELETED);
    const Common::string name = operation->name();
    if (!m_stale) {
        Common::Logger().Log("%s %s", "Performing Operation: ", name.c_str());
        result = operation->visit(*this);
    }
    // Done for a stale device too, so that arguments from this call do not leak into the next one.
    operation->ClearArgumentList();
    Publish(result, Attribute(Common::sharedText<ATTR_NAME_UNIQUE_ID>(), AttributeValue(toString())), false);
    Publish(result, Attribute(Common::sharedText<ATTR_NAME_OPERATION_NAME>(), AttributeValue(name)), false);
    if (profiling)
        Publish(result, Attribute(ATTR_NAME_PERFORM_TIME, AttributeValue(Conversion::toString(timer.elapsedSeconds()))),
                false);
    if (!result || profiling) {
        for (AttributeSource::const_iterator it = result.beginAttribute(); it != result.endAttribute(); ++it)
            Common::Logger().Log("%s = %s", (*it).first.c_str(), Common::string((*it).second).c_str());
        Common::Logger().Log(Common::string());
    }
    return result;
}

// Hook for a kind to take over state from a re-discovered device. receive() calls it on the
// surviving node before it merges the attributes.
void Device::UpdateWith(Common::shared_ptr<Device>) {}

const std::type_info& Device::kindType() const { return typeid(*this); }

// Returns what addChildImpl() reports for a new child, and false when the device was merged into
// an existing one.
bool Device::receive(Common::shared_ptr<Device> device) {
    using Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
    Lock lock(mutex());
    DeviceIterator found = findDevice(beginChild(), endChild(), *device);
    if (found == endChild()) {
        // Set before the child enters the list, so whoever finds it there already locks the shared
        // mutex.
        if (device->m_useParentMutex) device->m_mutex = m_mutex;
        device->m_stale = false;
        device->m_foundBy = m_discovering;
        const bool adopted = addChildImpl(device);
        TypeSearch::treeChanged();
        device->m_parent = this;
        // The id is taken from toString() after m_parent is set, so a kind whose text draws on its
        // parent can use the link.
        device->Receive(Attribute(Common::sharedText<ATTR_NAME_UNIQUE_ID>(), AttributeValue(device->toString())));
        return adopted;
    }
    // A re-discovered device refreshes the node that represents it, which
    // keeps its identity, children, associations and operations.
    Common::shared_ptr<Device> existing = *found;
    // The child may keep a lock of its own; if it shares this one, the recursive mutex is simply
    // entered twice. The order is parent first, then child, as in clear().
    Lock childLock(existing->mutex());
    existing->m_stale = false;
    // Outside a discovery the earlier finder is kept, whereas a newly adopted child takes
    // m_discovering even when it is null.
    if (m_discovering != nullptr) existing->m_foundBy = m_discovering;
    existing->UpdateWith(device);
    existing->Receive(static_cast<const AttributeSource&>(*device));
    existing->ReceivePrivateAttribute(static_cast<const PrivateAttributeSource&>(*device));
    // Has to come last: the merge above may have copied in the incoming device's id, and this
    // restores the one that fits the surviving node.
    existing->Receive(Attribute(Common::sharedText<ATTR_NAME_UNIQUE_ID>(), AttributeValue(existing->toString())));
    return false;
}

// The by-value parameter keeps the device, and with it the mutex under childLock, alive until the
// return. The back link is reset only if it points here, so a device that has moved to another
// parent keeps its new link.
DeviceIterator Device::clear(Common::shared_ptr<Device> device) {
    Lock lock(mutex());
    Lock childLock(device->mutex());
    if (device->m_parent == this) device->m_parent = 0;
    TypeSearch::treeChanged();
    return removeChildImpl(device);
}

// Names are unique in the list, so an association of the same name is replaced and the new one
// goes to the end. An empty association works as a removal: the old one goes, nothing is added and
// the result is false.
bool Device::receive(Common::shared_ptr<DeviceAssociation> association) {
    Lock lock(mutex());
    const Common::string name = association->name();
    for (AssociationIterator it = m_associations.begin(); it != m_associations.end(); ++it) {
        if ((*it)->name() == name) {
            clear(*it);
            // clear() has erased the entry under the iterator, so the loop must not advance it.
            break;
        }
    }
    if (association->beginDevice() == association->endDevice()) return false;
    m_associations.push_back(association);
    return true;
}

// Matches the object and not its name. Returns the entry after the erased one, or the end if the
// association is not held here.
AssociationIterator Device::clear(Common::shared_ptr<DeviceAssociation> association) {
    Lock lock(mutex());
    for (AssociationIterator it = m_associations.begin(); it != m_associations.end(); ++it)
        if ((*it).get() == association.get()) return m_associations.erase(it);
    return m_associations.end();
}

Common::shared_ptr<Device> Device::clone() const {
    Lock lock(mutex());
    // The copy holds the writes as they are decided on this tree.
    registerWritesAskedFor();
    Common::shared_ptr<Device> copy = cloneImpl();
    // A kind may decline to be copied by returning null. In the loop below, such a child is left
    // out together with everything under it.
    if (copy.get() == 0) return copy;
    copy->m_parent = 0;
    // The copy constructor of a composite shares the source's children.
    DeviceIterator it = copy->beginChild();
    while (it != copy->endChild()) it = copy->removeChildImpl(*it);
    for (DeviceIterator child = beginChild(); child != endChild(); ++child) {
        Common::shared_ptr<Device> childCopy = (*child)->clone();
        if (childCopy.get() == 0) continue;
        childCopy->m_parent = copy.get();
        if (childCopy->m_useParentMutex) childCopy->m_mutex = copy->m_mutex;
        // Linked by hand and not through receive(), so the copy is not compared with its siblings,
        // gets no new id and does not report a tree change.
        copy->addChildImpl(childCopy);
    }
    return copy;
}

void Device::ClearUnavailableOperationReasons() { m_unavailableReasons.clear(); }

bool Device::isInvariant() const { return m_signature.isInvariant(); }

// The sought device is the left operand, so its kind's operator== decides the match. The search is
// linear and returns last when nothing is equal.
DeviceIterator Device::findDevice(DeviceIterator first, DeviceIterator last, const Device& device) {
    for (; first != last; ++first)
        if (device == **first) return first;
    return last;
}

bool Device::isDeletable() const { return true; }

bool Device::addChildImpl(Common::shared_ptr<Device>) { return false; }

// An override has to return the entry after the removed one, because clone() continues its removal
// loop from that iterator.
DeviceIterator Device::removeChildImpl(Common::shared_ptr<Device>) { return DeviceIterator(); }

// Climbs the plain parent links without taking locks or shares. The result is never null, as a
// device without a parent is its own top.
Device* Device::topmost() {
    Device* top = this;
    while (top->m_parent != 0) top = top->m_parent;
    return top;
}

}  // namespace Core
