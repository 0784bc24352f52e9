/*
 * Brings a device's subtree up to date in four walks, each finished before the next starts: old
 * associations are deleted, reads and discoveries run and stale children are pruned, associations
 * are made anew, and write operations are registered. The walks share m_operations and
 * m_unavailableReasons: the second empties and refills them, and the later ones replace only the
 * entries of their own type. Writes a predicate leaves out may be registered later, once they are
 * marked as wanted on demand and asked for.
 */
#include <algorithm>
#include <vector>

#include "common/conversion.h"
#include "common/sharedtext.h"
#include "common/synchronizationtime.h"
#include "core/device.h"
#include "core/deviceassociation.h"
#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "core/operationregistry.h"
#include "core/reenumeration_pass.h"
#include "core/treedump.h"
#include "core/typesearch.h"

namespace Core {

namespace {

// Reasons are stored and found again under this one attribute name: reasonFor writes it,
// takeReasonsOfType and reasonNamed compare it.
const char* const kOperationName = Interface::KELMMod::OperationReturn::ATTR_NAME_OPERATION_NAME;

// Re-reads a device without discovering, pruning or descending.
class RefreshPredicate : public ReenumeratePredicate {
public:
    bool canPerformDiscoverFor(Common::shared_ptr<Device>, const Common::string&) const override { return false; }
    bool canReenumerateChildrenFor(Common::shared_ptr<Device>) const override { return false; }
    // Has to be false along with canPerformDiscoverFor: a discovery the predicate forbids is not
    // counted as unconfirmed, so pruning would drop deletable children that had no chance to be
    // reported.
    bool canRemoveStaleChildrenFor(Common::shared_ptr<Device>) const override { return false; }
};

// One shared bit is enough: asked with the read and discover flags, an operation carrying either
// of them runs.
bool runsDuringReenumeration(const DeviceOperation& operation, int flags) {
    return (static_cast<int>(operation.typeModifier()) & flags) != 0;
}

// The name is added to the caller's verdict itself, and the reason is then a separate copy of its
// attributes. Without the name the reason could not be matched to its operation later.
Common::shared_ptr<AttributeSource> reasonFor(FilterReturn& verdict, const DeviceOperation& operation) {
    AttributePublisher::Publish(
        verdict,
        Attribute(Common::sharedText<Interface::KELMMod::OperationReturn::ATTR_NAME_OPERATION_NAME>(),
                  AttributeValue(operation.name())),
        false);
    return Common::shared_ptr<AttributeSource>(new AttributeSource(verdict));
}

// A copy to walk while the children's own work may alter the device's list.
DeviceList childrenOf(const Device& device) {
    DeviceList children;
    for (DeviceIterator it = device.beginChild(); it != device.endChild(); ++it) children.push_back(*it);
    return children;
}

bool listed(const DeviceList& devices, const Device* device) {
    for (DeviceList::const_iterator it = devices.begin(); it != devices.end(); ++it)
        if ((*it).get() == device) return true;
    return false;
}

// The device comes first, then its descendants depth first. The list holds shared pointers, so the
// devices stay alive after they leave the tree.
void collectSubtree(const Common::shared_ptr<Device>& device, DeviceList& into) {
    into.push_back(device);
    for (DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) collectSubtree(*it, into);
}

// Drops, from every association of the tree below top, the members listed in gone.
void dropMembers(Device& owner, const DeviceList& gone) {
    AssociationIterator a = owner.beginAssociation();
    while (a != owner.endAssociation()) {
        // A pointer of its own keeps the association alive while the owner drops it below.
        Common::shared_ptr<DeviceAssociation> association = *a;
        // Clearing returns the place to go on from, so the iterator is advanced only when nothing
        // was removed. Of three members with the second gone, the walk continues at the third
        // without skipping it.
        DeviceIterator m = association->beginDevice();
        while (m != association->endDevice()) {
            if (listed(gone, (*m).get()))
                m = association->clear(*m);
            else
                ++m;
        }
        // An association without members links nothing and is removed from its owner, even if it
        // was empty before.
        if (association->beginDevice() == association->endDevice())
            a = owner.clear(association);
        else
            ++a;
    }
    for (DeviceIterator c = owner.beginChild(); c != owner.endChild(); ++c) dropMembers(**c, gone);
}

// A discovery that failed leaves out devices the device holds, whatever its command's outcome
// is called (a refused field or a transfer of the wrong length has a name of its own): its return
// says failure, so that nothing is listed as though it were the whole.
void reportAsFailure(OperationReturn& result) {
    using namespace Interface::KELMMod::OperationReturn;
    AttributePublisher::Publish(result, Attribute(ATTR_NAME_STATUS, AttributeValue(ATTR_VALUE_STATUS_FAILURE)), false);
}

}  // namespace

// Only this device is read again, but associations are still deleted and remade, and writes
// registered, for its whole subtree, since those walks do not ask whether they may descend.
// Reenumerate locks the same mutex again, so it must be one that a thread can take repeatedly.
OperationReturnList Device::Refresh() {
    Lock lock(mutex());
    RefreshPredicate predicate;
    return Reenumerate(predicate);
}

OperationReturnList Device::Reenumerate(const ReenumeratePredicate& predicate) {
    using namespace Interface::KELMMod::OperationReturn;
    Lock lock(mutex());
    // Asked before the scope below exists, so that this call's own pass does not count. A nested
    // call finds a pass open and leaves the writes on demand alone.
    const bool outermost = !ReenumerationPass::isOpen();
    const ReenumerationPass::Scope pass;
    Common::Synchronization::Timer timer;
    OperationReturnList returns;
    const bool attached = getDevicePtr().get() != 0;
    if (attached) {
        // The writes still to be registered when asked for, outside what this pass reads again, are
        // decided on the tree as the pass found it.
        if (outermost) {
            // This search pass ends with the block, before the steps below change the tree its
            // findings rest on.
            TypeSearch::Pass search;
            topmost()->settleWritesOnDemandFor(this);
        }
        // The order matters: associations go before children can be pruned, new ones are made once
        // the whole subtree has been read, and write filters run last, on the finished tree.
        DeleteAssociationsFor(getDevicePtr(), predicate, returns);
        ReenumerateChildrenFor(getDevicePtr(), predicate, returns);
        CreateAssociationsFor(getDevicePtr(), predicate, returns);
        RegisterWriteOperationsFor(getDevicePtr(), predicate, returns);
        if (Interface::KELMMod::debugXMLFileEnabled()) WriteTreeDump(*topmost());
    }
    // A device outside any tree has nothing to re-enumerate from.
    OperationReturn own(attached ? ATTR_VALUE_STATUS_SUCCESS : ATTR_VALUE_STATUS_FAILURE);
    Publish(own, Attribute(ATTR_NAME_UNIQUE_ID, AttributeValue(toString())), false);
    Publish(own, Attribute(ATTR_NAME_OPERATION_NAME, Interface::KELMMod::Device::OPERATION_DEVICE_INTERFACE), false);
    if (Interface::KELMMod::profilingEnabled())
        Publish(own, Attribute(ATTR_NAME_PERFORM_TIME, AttributeValue(Conversion::toString(timer.elapsedSeconds()))),
                false);
    // The pass's own result is the last entry, and for a device outside any tree the only one. Its
    // status tells only whether the device was attached; a failed operation shows in its own
    // earlier entry.
    returns.push_back(own);
    return returns;
}

// The predicate is only handed down, not asked: associations go from the whole subtree whatever it
// allows.
void Device::DeleteAssociationsFor(Common::shared_ptr<Device> device, const ReenumeratePredicate& predicate,
                                   OperationReturnList& returns) {
    Lock lock(device->mutex());
    device->DeleteAssociations(returns);
    for (DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        DeleteAssociationsFor(*it, predicate, returns);
}

// Nothing is reported to the list, which is why purgeAssociationsTo can pass a throwaway one.
void Device::DeleteAssociations(OperationReturnList&) {
    Lock lock(mutex());
    AssociationIterator it = m_associations.begin();
    while (it != m_associations.end()) it = clear(*it);
}

void Device::ReenumerateChildrenFor(Common::shared_ptr<Device> device, const ReenumeratePredicate& predicate,
                                    OperationReturnList& returns) {
    Device& p = *device;
    Lock lock(p.mutex());
    // Writes and association reasons go too; the later walks of the same pass put them back.
    p.m_operations.clear();
    p.m_unavailableReasons.clear();
    // Marking comes before the discoveries run, and what is still marked afterwards may be
    // removed. Children that are not deletable are not marked here.
    const bool pruning = predicate.canRemoveStaleChildrenFor(device);
    if (pruning)
        for (DeviceIterator it = p.beginChild(); it != p.endChild(); ++it)
            if ((*it)->isDeletable()) (*it)->m_stale = true;

    // A child is removed only when the discovery that found it ran again and succeeded without
    // reporting it.
    std::vector<const DeviceOperation*> unconfirmed;
    const OperationRegistry* registry = p.operationRegistry();
    if (registry != 0) {
        for (OperationIterator it = registry->beginRegisteredOperation(); it != registry->endRegisteredOperation();
             ++it) {
            Common::shared_ptr<DeviceOperation> operation = *it;
            const DeviceOperation::EnOperationType type = operation->eType();
            // Associations and writes wait for their own walks, when the whole subtree has been
            // read.
            if (type != DeviceOperation::TYPE_READ && type != DeviceOperation::TYPE_DISCOVER) continue;
            const bool discovery = type == DeviceOperation::TYPE_DISCOVER;
            // The filter is asked even for operations that will not run in this pass, because it
            // also decides whether the device offers them.
            FilterReturn verdict = operation->pFilter()->apply(device);
            if (!verdict) {
                p.m_unavailableReasons.push_back(reasonFor(verdict, *operation));
                // Only a discovery this re-enumeration would have run could have confirmed children.
                if (discovery && predicate.canPerformDiscoverFor(device, operation->name()))
                    unconfirmed.push_back(operation.get());
                continue;
            }
            if (runsDuringReenumeration(
                    *operation, DeviceOperation::TYPE_MODIFIER_READ | DeviceOperation::TYPE_MODIFIER_DISCOVER)) {
                const Common::string name = operation->name();
                const bool allowed = discovery ? predicate.canPerformDiscoverFor(device, name)
                                               : predicate.canPerformReadFor(device, name);
                if (allowed) {
                    // The earlier value is put back rather than null, so a discovery running
                    // inside another leaves the outer one marked as running. A plain read does not
                    // touch the mark.
                    const DeviceOperation* const running = p.m_discovering;
                    if (discovery) p.m_discovering = operation.get();
                    OperationReturn result = p.perform(operation);
                    p.m_discovering = running;
                    // A failed discovery cannot prove that a child is gone, so the children it
                    // found earlier are kept.
                    if (discovery && !result) {
                        unconfirmed.push_back(operation.get());
                        reportAsFailure(result);
                    }
                    returns.push_back(result);
                }
            }
            // Offered even if it was not run, or ran and failed: only the filter keeps an
            // operation off the list.
            p.m_operations.push_back(operation);
        }
    }
    // Pruned before descending, so that removed children are not read again.
    if (pruning) p.removeStaleChildren(unconfirmed);

    if (predicate.canReenumerateChildrenFor(device)) {
        DeviceList children = childrenOf(p);
        for (DeviceList::iterator it = children.begin(); it != children.end(); ++it)
            ReenumerateChildrenFor(*it, predicate, returns);
    }
}

void Device::removeStaleChildren(const std::vector<const DeviceOperation*>& unconfirmed) {
    DeviceList pruned;
    DeviceIterator it = beginChild();
    while (it != endChild()) {
        Common::shared_ptr<Device> child = *it;
        // A child with a known discovery is kept if that one is unconfirmed; a child without one
        // is kept if any discovery is. Say two discoveries ran and the first failed: stale
        // children of the first stay, those of the second go, and those with no recorded discovery
        // stay.
        const bool kept = child->m_foundBy != nullptr
                              ? std::find(unconfirmed.begin(), unconfirmed.end(), child->m_foundBy) != unconfirmed.end()
                              : !unconfirmed.empty();
        if (child->m_stale && !kept) {
            // Collected before the child is cleared, so its descendants are listed along with it.
            collectSubtree(child, pruned);
            it = clear(child);
        } else {
            // The mark is lifted from survivors so that it does not carry over into a later pass.
            child->m_stale = false;
            ++it;
        }
    }
    if (!pruned.empty()) purgeAssociationsTo(pruned);
}

void Device::purgeAssociationsTo(const DeviceList& pruned) {
    // Owners outside the re-enumerated subtree may still list what was pruned.
    dropMembers(*topmost(), pruned);
    // The pruned devices have already left the tree, so the walk from the top did not reach their
    // own associations.
    for (DeviceList::const_iterator it = pruned.begin(); it != pruned.end(); ++it) {
        OperationReturnList none;
        (*it)->DeleteAssociations(none);
    }
}

// A device comes before its children, and its lock is held until its whole subtree is done.
void Device::CreateAssociationsFor(Common::shared_ptr<Device> device, const ReenumeratePredicate& predicate,
                                   OperationReturnList& returns) {
    Lock lock(device->mutex());
    // Associations link devices without moving any: the candidates below a device are searched once.
    TypeSearch::Pass pass;
    device->CreateAssociations(returns, predicate);
    DeviceList children = childrenOf(*device);
    for (DeviceList::iterator it = children.begin(); it != children.end(); ++it)
        CreateAssociationsFor(*it, predicate, returns);
}

namespace {

// Takes out the reasons recorded earlier for the kind's operations of one type, in their order.
ReasonList takeReasonsOfType(ReasonList& reasons, const OperationRegistry& registry,
                             DeviceOperation::EnOperationType type) {
    ReasonList taken;
    ReasonList::iterator r = reasons.begin();
    while (r != reasons.end()) {
        bool ofType = false;
        // A reason carries only the operation's name, so its type is looked up in the registry. A
        // reason whose name the registry does not hold stays where it is.
        const Common::string name = (*r)->getValueFor(kOperationName);
        for (OperationIterator o = registry.beginRegisteredOperation();
             o != registry.endRegisteredOperation() && !ofType; ++o)
            ofType = (*o)->eType() == type && (*o)->name() == name;
        if (ofType) {
            taken.push_back(*r);
            r = reasons.erase(r);
        } else {
            ++r;
        }
    }
    return taken;
}

// Removes those reasons, so that a repeated registration does not keep stale verdicts.
void dropReasonsOfType(ReasonList& reasons, const OperationRegistry& registry, DeviceOperation::EnOperationType type) {
    takeReasonsOfType(reasons, registry, type);
}

// Takes out the write operations the device offers, in their order.
OperationList takeWrites(OperationList& operations) {
    OperationList taken;
    OperationIterator o = operations.begin();
    while (o != operations.end()) {
        if ((*o)->eType() == DeviceOperation::TYPE_WRITE) {
            taken.push_back(*o);
            o = operations.erase(o);
        } else {
            ++o;
        }
    }
    return taken;
}

// Compares the operation object itself, not its name.
bool offers(const OperationList& operations, const DeviceOperation* operation) {
    for (OperationList::const_iterator it = operations.begin(); it != operations.end(); ++it)
        if ((*it).get() == operation) return true;
    return false;
}

// Gives the first match, or an empty pointer when the operation was not refused.
Common::shared_ptr<AttributeSource> reasonNamed(const ReasonList& reasons, const Common::string& name) {
    for (ReasonList::const_iterator it = reasons.begin(); it != reasons.end(); ++it)
        if ((*it)->getValueFor(kOperationName) == name) return *it;
    return Common::shared_ptr<AttributeSource>();
}

}  // namespace

void Device::CreateAssociations(OperationReturnList& returns, const ReenumeratePredicate& predicate) {
    Lock lock(mutex());
    const OperationRegistry* registry = operationRegistry();
    if (registry == 0) return;
    Common::shared_ptr<Device> self = getDevicePtr();
    dropReasonsOfType(m_unavailableReasons, *registry, DeviceOperation::TYPE_ASSOCIATION);
    for (OperationIterator it = registry->beginRegisteredOperation(); it != registry->endRegisteredOperation(); ++it) {
        Common::shared_ptr<DeviceOperation> operation = *it;
        if (operation->eType() != DeviceOperation::TYPE_ASSOCIATION) continue;
        if (!runsDuringReenumeration(*operation, DeviceOperation::TYPE_MODIFIER_ASSOCIATE)) continue;
        // An association the predicate forbids is passed over without a reason, unlike one its
        // filter refuses.
        if (!predicate.canPerformAssociateFor(self, operation->name())) continue;
        FilterReturn verdict = operation->pFilter()->apply(self);
        if (!verdict) {
            m_unavailableReasons.push_back(reasonFor(verdict, *operation));
            continue;
        }
        // The operation is run but not added to m_operations, so associations do not appear among
        // what the device offers.
        returns.push_back(perform(operation));
    }
}

void Device::RegisterWriteOperationsFor(Common::shared_ptr<Device> device, const ReenumeratePredicate& predicate,
                                        OperationReturnList& returns) {
    Lock lock(device->mutex());
    // Filters only read the tree: what they search below a device is searched once for the pass.
    TypeSearch::Pass pass;
    device->RegisterWriteOperations(returns, predicate);
    DeviceList children = childrenOf(*device);
    for (DeviceList::iterator it = children.begin(); it != children.end(); ++it)
        RegisterWriteOperationsFor(*it, predicate, returns);
}

// Writes are only checked and listed here, not performed, so the returns list gets no entry.
void Device::RegisterWriteOperations(OperationReturnList&, const ReenumeratePredicate& predicate) {
    Lock lock(mutex());
    const OperationRegistry* registry = operationRegistry();
    if (registry == 0) return;
    Common::shared_ptr<Device> self = getDevicePtr();
    // A refresh registers the descendants' writes again: drop the earlier entries first.
    takeWrites(m_operations);
    dropReasonsOfType(m_unavailableReasons, *registry, DeviceOperation::TYPE_WRITE);
    m_writesLeftOut = false;
    for (OperationIterator it = registry->beginRegisteredOperation(); it != registry->endRegisteredOperation(); ++it) {
        Common::shared_ptr<DeviceOperation> operation = *it;
        if (operation->eType() != DeviceOperation::TYPE_WRITE) continue;
        if (!predicate.canRegisterWriteOperationsFor(self, operation->name())) {
            // The filter is not asked and no reason is recorded. Being neither offered nor refused
            // is how registerLeftOutWrites later recognises such an operation.
            m_writesLeftOut = true;
            continue;
        }
        registerChecked(operation, self);
    }
    // Set only if something was left out and the predicate wants it supplied later; otherwise
    // those writes stay out until RegisterLeftOutWriteOperations is called or a new registration
    // takes them in.
    m_writesOnDemand = m_writesLeftOut && predicate.registersLeftOutWritesWhenAskedFor();
}

// Const because registration on demand starts from const methods; the two lists it appends to must
// therefore stay mutable.
void Device::registerChecked(const Common::shared_ptr<DeviceOperation>& operation,
                             const Common::shared_ptr<Device>& self) const {
    FilterReturn verdict = operation->pFilter()->apply(self);
    if (!verdict)
        m_unavailableReasons.push_back(reasonFor(verdict, *operation));
    else
        m_operations.push_back(operation);
}

// Runs no filter itself: it marks the subtree, and the checks wait until a device's writes are
// asked for.
void Device::RegisterLeftOutWriteOperations() {
    Lock lock(mutex());
    markLeftOutWritesOnDemand();
}

void Device::markLeftOutWritesOnDemand() {
    Lock lock(mutex());
    // A device with nothing left out gets false, so asking it later costs no registration.
    m_writesOnDemand = m_writesLeftOut;
    for (DeviceIterator it = beginChild(); it != endChild(); ++it) (*it)->markLeftOutWritesOnDemand();
}

void Device::registerWritesAskedFor() const {
    Lock lock(mutex());
    if (!m_writesOnDemand) return;
    // Cleared before the filters run, so that a filter asking for this device's writes returns at
    // once instead of starting the registration again.
    m_writesOnDemand = false;
    const ReenumerationPass::Scope pass;
    // Filters only read the tree: what they search below a device is searched once for the pass.
    TypeSearch::Pass search;
    registerLeftOutWrites();
}

// Walks from the top of the tree to the device where the pass starts. With two branches and a pass
// on the first, the top device and the second branch register their waiting writes now, while the
// first branch only drops its demand, since the pass registers its writes anew.
void Device::settleWritesOnDemandFor(const Device* pass) const {
    if (this == pass) {
        dropWritesOnDemand();
        return;
    }
    registerWritesAskedFor();
    for (DeviceIterator it = beginChild(); it != endChild(); ++it) (*it)->settleWritesOnDemandFor(pass);
}

// Only the demand is dropped; m_writesLeftOut stays until the next registration sets it again.
void Device::dropWritesOnDemand() const {
    m_writesOnDemand = false;
    for (DeviceIterator it = beginChild(); it != endChild(); ++it) (*it)->dropWritesOnDemand();
}

void Device::registerLeftOutWrites() const {
    const OperationRegistry* registry = operationRegistry();
    if (!m_writesLeftOut || registry == 0) return;
    // What the earlier registration decided stands, its checks are not run again (some ask the
    // hardware); each operation it left out is checked now. All go back in the kind's order.
    const Common::shared_ptr<Device> self = getDevicePtr();
    // Both lists are emptied of writes first, so that the loop can rebuild them in registry order.
    // Entries of other types keep their places ahead of the writes.
    const OperationList offered = takeWrites(m_operations);
    const ReasonList refused = takeReasonsOfType(m_unavailableReasons, *registry, DeviceOperation::TYPE_WRITE);
    for (OperationIterator it = registry->beginRegisteredOperation(); it != registry->endRegisteredOperation(); ++it) {
        const Common::shared_ptr<DeviceOperation> operation = *it;
        if (operation->eType() != DeviceOperation::TYPE_WRITE) continue;
        // Take three writes, the first offered, the second left out and the third refused: the
        // first goes back on the list, the second is checked now, and the third gets its old
        // reason back without a new check.
        const Common::shared_ptr<AttributeSource> reason = reasonNamed(refused, operation->name());
        if (offers(offered, operation.get())) {
            m_operations.push_back(operation);
        } else if (reason.get() != 0) {
            m_unavailableReasons.push_back(reason);
        } else {
            registerChecked(operation, self);
        }
    }
    // Nothing is left out any more, so a repeated call returns at the top until a later
    // registration leaves something out.
    m_writesLeftOut = false;
}

// The cast looks at the object's full type and gives null for a kind that has no registry. That
// null is kept as well, hence the separate flag. A first call during construction could store null
// for good, as the full type is not in place yet.
const OperationRegistry* Device::operationRegistry() const {
    if (!m_registryKnown) {
        m_registry = dynamic_cast<const OperationRegistry*>(this);
        m_registryKnown = true;
    }
    return m_registry;
}

}  // namespace Core
