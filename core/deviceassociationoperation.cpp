/*
 * Links a device to the candidates that a predicate accepts, through named associations on the
 * device, on the candidate or on both. buildAssociations() settles the search root once and passes
 * each predicate to buildAssociation(), which gets the candidates of m_candidateKind from
 * TypeSearch. A predicate with a numbering has them narrowed by number first, but is still asked
 * about each remaining pair. AddAssociationFor() then extends the owner's association or creates
 * it.
 */
#include "core/deviceassociationoperation.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "core/device.h"
#include "core/deviceassociation.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "core/typesearch.h"

namespace Core {

using Interface::KELMMod::Device::ATTR_NAME_TYPE;

namespace {

// The result can be empty, in which case buildAssociation() links nothing and returns 0.
Common::shared_ptr<Device> rootAbove(Common::shared_ptr<Device> device) {
    DeviceFinder finder(device);
    finder.AddAttribute(Attribute(ATTR_NAME_TYPE, Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT));
    return finder.find(DeviceFinder::UP);
}

// The candidates of a search, in order, with the places of each number a numbering gives them.
struct NumberedCandidates {
    std::vector<Common::shared_ptr<Device>> devices;
    std::unordered_map<unsigned int, std::vector<std::size_t>> places;
};

// Candidates without a number are dropped. For A with 7, B with none, C with 7 and D with 3,
// devices becomes A, C, D and places maps 7 to 0 and 1, and 3 to 2.
NumberedCandidates numberCandidates(const DeviceList& candidates,
                                    const DeviceAssociationOperation::AssociationPredicate& predicate) {
    NumberedCandidates numbered;
    for (DeviceList::const_iterator it = candidates.begin(); it != candidates.end(); ++it) {
        unsigned int number = 0;
        if (!predicate.numberOf(**it, number)) continue;
        // Recorded before the push, so size() is the index the candidate is about to get.
        numbered.places[number].push_back(numbered.devices.size());
        numbered.devices.push_back(*it);
    }
    return numbered;
}

// The candidates whose numbers the predicate names for the device, in their search order. The
// numbering of one search is made once per pass (a fresh search outside one).
std::vector<Common::shared_ptr<Device>> numberedCandidates(
    const Common::shared_ptr<Device>& device, const DeviceAssociationOperation::AssociationPredicate& predicate,
    const Common::shared_ptr<Device>& searchRoot, const Common::string& kind, const DeviceList& candidates) {
    // The kind is stored along with the candidates because the lookup below is keyed by root and
    // numbering name only. The shared pointer lets the struct be copied without copying the lists.
    struct Numbering {
        Common::string kind;
        std::shared_ptr<const NumberedCandidates> candidates;
    };
    const auto number = [&] {
        return Numbering{kind, std::make_shared<const NumberedCandidates>(numberCandidates(candidates, predicate))};
    };
    Numbering numbering = TypeSearch::kept<Numbering>(searchRoot.get(), predicate.numbering(), number);
    // Another operation may have used the same numbering name for a different kind. Its candidates
    // would be wrong here, so they are numbered afresh for this call.
    if (!(numbering.kind == kind)) numbering = number();
    std::vector<unsigned int> numbers;
    predicate.numbersFor(*device, numbers);
    std::vector<std::size_t> places;
    // A number that no candidate carries is skipped.
    for (unsigned int n : numbers) {
        const auto found = numbering.candidates->places.find(n);
        if (found != numbering.candidates->places.end())
            places.insert(places.end(), found->second.begin(), found->second.end());
    }
    // Sorting the indexes brings back the search order, and unique() drops repeats. With the
    // places 7 to 0 and 1, and 3 to 2, the numbers 3, 7, 7 give 2, 0, 1, 0, 1 and end as 0, 1, 2.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::vector<Common::shared_ptr<Device>> picked;
    for (std::size_t place : places) picked.push_back(numbering.candidates->devices[place]);
    return picked;
}

}  // namespace

DeviceAssociationOperation::AssociationPredicate::AssociationPredicate(const Common::string& associationName,
                                                                       EnDirection direction)
    : m_associationName(associationName), m_direction(direction) {}

DeviceAssociationOperation::AssociationPredicate::~AssociationPredicate() {}

// Null makes buildAssociation() ask about every candidate. A predicate that returns a name must
// also override numbersFor() and numberOf(), since the base versions supply no numbers and nothing
// would be linked.
const char* DeviceAssociationOperation::AssociationPredicate::numbering() const { return nullptr; }

void DeviceAssociationOperation::AssociationPredicate::numbersFor(const Device&, std::vector<unsigned int>&) const {}

bool DeviceAssociationOperation::AssociationPredicate::numberOf(const Device&, unsigned int&) const { return false; }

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
    // Resolved here so that the climb to the root is not repeated for each predicate.
    if (searchRoot.get() == 0) searchRoot = rootAbove(device);
    int total = 0;
    for (PredicateList::const_iterator it = predicates.begin(); it != predicates.end(); ++it)
        total += buildAssociation(device, **it, searchRoot);
    return total;
}

// Returns the number of links asked for, not of new entries: a member that is already listed still
// counts, and a direction with both bits set counts twice. Three accepted candidates then give 6.
int DeviceAssociationOperation::buildAssociation(Common::shared_ptr<Device> device,
                                                 const AssociationPredicate& predicate,
                                                 Common::shared_ptr<Device> searchRoot) {
    if (searchRoot.get() == 0) searchRoot = rootAbove(device);
    if (searchRoot.get() == 0) return 0;
    // Handed to TypeSearch as storage the returned reference may point to, so it must live as long
    // as candidates is used.
    DeviceList unkept;
    const DeviceList& candidates = TypeSearch::all(searchRoot, m_candidateKind, unkept);
    const int direction = predicate.eDirection();
    const Common::string name = predicate.associationName();
    int count = 0;
    const auto link = [&](const Common::shared_ptr<Device>& candidate) {
        // Asked even for candidates picked by number, so a numbering may name too many candidates
        // but must not miss one that the predicate would accept.
        if (!predicate(device, candidate)) return;
        if (direction & AssociationPredicate::ON_DEVICE) {
            AddAssociationFor(name, device, candidate);
            ++count;
        }
        if (direction & AssociationPredicate::ON_CANDIDATE) {
            AddAssociationFor(name, candidate, device);
            ++count;
        }
    };
    // A device of a large unit names a few of its candidates: only those are asked.
    if (predicate.numbering() != nullptr) {
        for (const Common::shared_ptr<Device>& candidate :
             numberedCandidates(device, predicate, searchRoot, m_candidateKind, candidates))
            link(candidate);
        return count;
    }
    for (DeviceList::const_iterator it = candidates.begin(); it != candidates.end(); ++it) link(*it);
    return count;
}

void DeviceAssociationOperation::AddAssociationFor(const Common::string& name, Common::shared_ptr<Device> owner,
                                                   Common::shared_ptr<Device> member) {
    // This test is needed because getAssociation() answers an unknown name with a placeholder the
    // owner does not hold, and a member added to that would be lost.
    if (owner->hasAssociation(name)) {
        Common::shared_ptr<DeviceAssociation> association = owner->getAssociation(name);
        // An owner outside a re-enumerated subtree keeps its links; never list a member twice.
        if (!association->lists(member.get())) DevicePublisher::publish(*association, member);
        return;
    }
    Common::shared_ptr<DeviceAssociation> association(new DeviceAssociation(name));
    // The member goes in before the association is handed to the owner, because Device::receive()
    // does not store an empty association.
    DevicePublisher::publish(*association, member);
    DeviceAssociationPublisher::publish(*owner, association);
}

}  // namespace Core
