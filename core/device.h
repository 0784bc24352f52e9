// Core::Device: a node of the device tree with attributes, children, associations and operations.
#pragma once

#include <typeinfo>
#include <vector>

#include "common/ctlsharedptr.h"
#include "common/localstaticallocator.h"
#include "common/synchronizationmutex.h"
#include "core/attributesource.h"
#include "core/devicelists.h"
#include "core/operationreturn.h"
#include "core/operationsource.h"
#include "core/privateattributesource.h"
#include "core/publishers.h"
#include "core/reenumeratepredicate.h"
#include "core/subscribers.h"

namespace Core {

class OperationRegistry;
class VisitorDevice;

// A node of the device tree. The parent owns its children through its child
// list; the link back to the parent does not own. A device adopted into the
// tree shares its parent's lock unless its kind keeps a lock of its own.
class Device : public AttributePublisher,
               public AttributeSource,
               public DeviceSubscriber,
               public DeviceAssociationSubscriber,
               public OperationSource,
               public PrivateAttributeSource {
public:
    typedef Core::ReenumeratePredicate ReenumeratePredicate;
    typedef Common::Synchronization::RecursiveProcessMutex Mutex;
    typedef Common::Synchronization::ScopedMutexLock<Mutex> Lock;

    Device();
    Device(const Device& other);
    virtual ~Device() = 0;

    virtual bool isValid() const;
    virtual bool hasParent() const;
    virtual Common::shared_ptr<Device> pParent() const;
    // The device pParent() points at, or null when it points at none, without taking a share of
    // it: for walks up the tree that keep only the device they end at.
    Device* parentInTree() const;
    virtual DeviceIterator beginChild() const;
    virtual DeviceIterator endChild() const;
    virtual void Accept(VisitorDevice& visitor);
    virtual bool hasChild(Common::shared_ptr<Device> device) const;
    virtual Common::string toString() const;
    virtual bool operator==(const Device& other) const;
    virtual Common::shared_ptr<Device> getDevicePtr() const;
    virtual ReasonIterator beginUnavailableOperationReason() const;
    virtual ReasonIterator endUnavailableOperationReason() const;
    virtual bool hasUnavailableOperationReason(const Common::string& name) const;
    virtual Common::shared_ptr<AttributeSource> getUnavailableOperationReason(const Common::string& name) const;
    virtual AssociationIterator beginAssociation() const;
    virtual AssociationIterator endAssociation() const;
    virtual bool hasAssociation(const Common::string& name) const;
    virtual OperationReturn perform(Common::shared_ptr<DeviceOperation> operation);
    virtual OperationReturnList Refresh();
    virtual OperationReturnList Reenumerate(const ReenumeratePredicate& predicate);
    virtual void UpdateWith(Common::shared_ptr<Device> device);
    // The device's kind: the class of the schema it is a node of (a kind made for a test from
    // another keeps that one's).
    virtual const std::type_info& kindType() const;

    // OperationSource
    virtual OperationIterator beginOperation() const;
    virtual OperationIterator endOperation() const;
    virtual bool hasOperation(const Common::string& name) const;
    virtual Common::shared_ptr<DeviceOperation> getOperation(const Common::string& name) const;

    // DeviceSubscriber: adopts a new child or merges an equal one in place.
    virtual bool receive(Common::shared_ptr<Device> device);
    virtual DeviceIterator clear(Common::shared_ptr<Device> device);
    // DeviceAssociationSubscriber
    virtual bool receive(Common::shared_ptr<DeviceAssociation> association);
    virtual AssociationIterator clear(Common::shared_ptr<DeviceAssociation> association);

    using AttributeSource::Clear;
    using AttributeSource::Receive;

    Common::shared_ptr<DeviceAssociation> getAssociation(const Common::string& name) const;
    Common::shared_ptr<Device> clone() const;
    void ClearUnavailableOperationReasons();
    bool isInvariant() const;
    static DeviceIterator findDevice(DeviceIterator first, DeviceIterator last, const Device& device);

    // The phases of a re-enumeration, in the order they run, and their per-device steps.
    void DeleteAssociationsFor(Common::shared_ptr<Device> device, const ReenumeratePredicate& predicate,
                               OperationReturnList& returns);
    void ReenumerateChildrenFor(Common::shared_ptr<Device> device, const ReenumeratePredicate& predicate,
                                OperationReturnList& returns);
    void CreateAssociationsFor(Common::shared_ptr<Device> device, const ReenumeratePredicate& predicate,
                               OperationReturnList& returns);
    void RegisterWriteOperationsFor(Common::shared_ptr<Device> device, const ReenumeratePredicate& predicate,
                                    OperationReturnList& returns);
    void DeleteAssociations(OperationReturnList& returns);
    void CreateAssociations(OperationReturnList& returns, const ReenumeratePredicate& predicate);
    void RegisterWriteOperations(OperationReturnList& returns, const ReenumeratePredicate& predicate);
    // Registers, at this device and below it, the write operations that an earlier
    // re-enumeration's predicate left out, as one allowing every write would have registered them:
    // what that registration decided stands, and devices whose writes were all registered are left
    // as they are. Each device's are checked when its operations or reasons are first asked for.
    void RegisterLeftOutWriteOperations();

    // Binds a declared (kind, operation) pair: the kind's list gains a new operation object.
    static void RegisterOperation(const Common::string& kind, const Common::string& operation);

protected:
    virtual Common::string toStringImpl() const = 0;
    virtual Common::shared_ptr<Device> cloneImpl() const = 0;
    virtual bool isDeletable() const;
    virtual bool addChildImpl(Common::shared_ptr<Device> child);
    virtual DeviceIterator removeChildImpl(Common::shared_ptr<Device> child);

    Mutex& mutex() const { return *m_mutex; }

    bool m_useParentMutex;

private:
    friend class DeviceComposite;
    // Removes the children still marked stale, but those a discovery of this re-enumeration found
    // before and could not confirm (it failed, or its filter refused it); a child not known to be
    // found by a discovery is kept when any could not confirm its children.
    void removeStaleChildren(const std::vector<const DeviceOperation*>& unconfirmed);
    void purgeAssociationsTo(const DeviceList& pruned);
    void markLeftOutWritesOnDemand();
    // Checks the writes left out here, if they are to be checked when asked for: every reader of
    // the operations and reasons calls it first.
    void registerWritesAskedFor() const;
    // Before a pass over `pass`: what waits outside it is checked, what waits inside is dropped
    // (the pass registers it again).
    void settleWritesOnDemandFor(const Device* pass) const;
    void dropWritesOnDemand() const;
    void registerLeftOutWrites() const;
    // The operations of the device's kind, or null: asked in every phase of every re-read, and a
    // cross cast walks the kinds' class graph, so the answer is kept (a device never changes kind).
    const OperationRegistry* operationRegistry() const;
    // Offers the write operation when its filter passes, else records the filter's reason.
    void registerChecked(const Common::shared_ptr<DeviceOperation>& operation,
                         const Common::shared_ptr<Device>& self) const;
    Device* topmost();

    Common::Signature m_signature;
    Device* m_parent;
    // The entry of the parent's child list that holds this device (null while none does), so that
    // the device's own pointer is found without walking its siblings.
    const Common::shared_ptr<Device>* m_listed;
    mutable OperationList m_operations;
    mutable AssociationList m_associations;
    mutable ReasonList m_unavailableReasons;
    bool m_stale;
    // The discovery of the parent that last found this device (null when none is known), and the
    // discovery of this device running now (null while none runs): a child it reports is found by it.
    const DeviceOperation* m_foundBy;
    const DeviceOperation* m_discovering;
    // The last write registration here left out operations its predicate declined; and they are
    // to be checked when first asked for (a filter decides on the tree, not when it runs).
    mutable bool m_writesLeftOut;
    mutable bool m_writesOnDemand;
    mutable const OperationRegistry* m_registry;
    mutable bool m_registryKnown;
    Common::shared_ptr<Mutex> m_mutex;
};

}  // namespace Core
