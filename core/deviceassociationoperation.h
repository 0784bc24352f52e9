// The base of the operations that associate a device with the devices a predicate picks.
#pragma once

#include <vector>

#include "common/globalstaticallocator.h"
#include "core/deviceoperation.h"

namespace Core {

// Base of the operations that link a device to the candidate devices of one
// kind for which a predicate holds.
class DeviceAssociationOperation : public DeviceOperation, public DeviceAssociationPublisher {
public:
    class AssociationPredicate : public Common::GlobalStaticAllocator {
    public:
        // Bit 2 records the link on the processed device, bit 1 on the candidate.
        enum EnDirection { ON_CANDIDATE = 1, ON_DEVICE = 2, BOTH = 3 };

        AssociationPredicate(const Common::string& associationName, EnDirection direction);
        virtual ~AssociationPredicate();
        virtual bool operator()(Common::shared_ptr<Device> device, Common::shared_ptr<Device> candidate) const = 0;

        // A predicate that can hold only for candidates whose numbers the device names gives its
        // way of numbering them (a fixed text, one per way; null by default, for none), the
        // numbers it names for the device, and the number of a candidate (false for one without).
        // Only the candidates with those numbers are then asked, in their order.
        virtual const char* numbering() const;
        virtual void numbersFor(const Device& device, std::vector<unsigned int>& numbers) const;
        virtual bool numberOf(const Device& candidate, unsigned int& number) const;

        Common::string associationName() const;
        EnDirection eDirection() const;

    private:
        Common::string m_associationName;
        EnDirection m_direction;
    };

    typedef Common::list<AssociationPredicate*, Common::DefaultAllocator> PredicateList;

    explicit DeviceAssociationOperation(const Common::string& candidateKind);
    virtual ~DeviceAssociationOperation();

    int buildAssociations(Common::shared_ptr<Device> device, const PredicateList& predicates,
                          Common::shared_ptr<Device> searchRoot);
    int buildAssociation(Common::shared_ptr<Device> device, const AssociationPredicate& predicate,
                         Common::shared_ptr<Device> searchRoot);
    void AddAssociationFor(const Common::string& name, Common::shared_ptr<Device> owner,
                           Common::shared_ptr<Device> member);

protected:
    virtual EnOperationType eTypeImpl() const;

private:
    Common::string m_candidateKind;
};

}  // namespace Core
