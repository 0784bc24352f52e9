#include "core/deviceassociationoperation.h"

#include "core/device.h"
#include "core/deviceassociation.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "core/typesearch.h"

namespace Core {

using Interface::KELMMod::Device::ATTR_NAME_TYPE;

namespace {

Common::shared_ptr<Device> rootAbove(Common::shared_ptr<Device> device) {
    DeviceFinder finder(device);
    finder.AddAttribute(Attribute(ATTR_NAME_TYPE, Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT));
    return finder.find(DeviceFinder::UP);
}

bool lists(const DeviceAssociation& association, const Device* member) {
    for (DeviceIterator it = association.beginDevice(); it != association.endDevice(); ++it)
        if ((*it).get() == member) return true;
    return false;
}

}  // namespace

DeviceAssociationOperation::AssociationPredicate::AssociationPredicate(const Common::string& associationName,
                                                                       EnDirection direction)
    : m_associationName(associationName), m_direction(direction) {}

DeviceAssociationOperation::AssociationPredicate::~AssociationPredicate() {}

Common::string DeviceAssociationOperation::AssociationPredicate::associationName() const { return m_associationName; }

DeviceAssociationOperation::AssociationPredicate::EnDirection
DeviceAssociationOperation::AssociationPredicate::eDirection() const {
    return m_direction;
}

DeviceAssociationOperation::DeviceAssociationOperation(const Common::string& candidateKind)
    : DeviceOperation(TYPE_MODIFIER_ALL), m_candidateKind(candidateKind) {}

DeviceAssociationOperation::~DeviceAssociationOperation() {}

DeviceOperation::EnOperationType DeviceAssociationOperation::eTypeImpl() const { return TYPE_ASSOCIATION; }

int DeviceAssociationOperation::buildAssociations(Common::shared_ptr<Device> device, const PredicateList& predicates,
                                                  Common::shared_ptr<Device> searchRoot) {
    if (searchRoot.get() == 0) searchRoot = rootAbove(device);
    int total = 0;
    for (PredicateList::const_iterator it = predicates.begin(); it != predicates.end(); ++it)
        total += buildAssociation(device, **it, searchRoot);
    return total;
}

int DeviceAssociationOperation::buildAssociation(Common::shared_ptr<Device> device,
                                                 const AssociationPredicate& predicate,
                                                 Common::shared_ptr<Device> searchRoot) {
    if (searchRoot.get() == 0) searchRoot = rootAbove(device);
    if (searchRoot.get() == 0) return 0;
    DeviceList unkept;
    const DeviceList& candidates = TypeSearch::all(searchRoot, m_candidateKind, unkept);
    const int direction = predicate.eDirection();
    const Common::string name = predicate.associationName();
    int count = 0;
    for (DeviceList::const_iterator it = candidates.begin(); it != candidates.end(); ++it) {
        if (!predicate(device, *it)) continue;
        if (direction & AssociationPredicate::ON_DEVICE) {
            AddAssociationFor(name, device, *it);
            ++count;
        }
        if (direction & AssociationPredicate::ON_CANDIDATE) {
            AddAssociationFor(name, *it, device);
            ++count;
        }
    }
    return count;
}

void DeviceAssociationOperation::AddAssociationFor(const Common::string& name, Common::shared_ptr<Device> owner,
                                                   Common::shared_ptr<Device> member) {
    if (owner->hasAssociation(name)) {
        Common::shared_ptr<DeviceAssociation> association = owner->getAssociation(name);
        // An owner outside a re-enumerated subtree keeps its links; never list a member twice.
        if (!lists(*association, member.get())) DevicePublisher::publish(*association, member);
        return;
    }
    Common::shared_ptr<DeviceAssociation> association(new DeviceAssociation(name));
    DevicePublisher::publish(*association, member);
    DeviceAssociationPublisher::publish(*owner, association);
}

}  // namespace Core
