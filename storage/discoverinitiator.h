// Discovery of the initiators (host ports) that can reach an external storage system, with its
// access list and whether selective storage presentation is on.
#pragma once

#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Identifiers come from the access list, the connection-name table, the two logged-in lists,
// this host's own adapter ports and the host-attribute list, merged without duplicates in that
// order. An empty identifier is skipped. What these sources tell is only shown: a source that
// cannot be read (refused, unanswered or not read whole) leaves out what it would have told and
// marks the storage system (`DiscoverySupport::presentationNotAllRead`), so that no presentation
// write is made from it, while the others are still read and the discovery succeeds. A host whose
// logged-in state the lists did not tell gets no status, and one that is not among this host's
// ports while some of them could not be read gets no location. Only the controller's identify,
// which says how identifiers are written, fails it.
class DiscoverInitiator
    : public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_INITIATORS,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    typedef Common::list<Common::string> IdList;
    typedef Common::map<Common::string, Common::string> IdMap;

    DiscoverInitiator();
    ~DiscoverInitiator() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;

    bool getSSP2InitiatorIDs(Schema::StorageSystem& storageSystem, IdList& ids);
    bool getConnectionNames(bool binaryIds, const Common::string& busType, Schema::StorageSystem& storageSystem,
                            IdMap& names, IdList& ids);
    // `refused` tells a failure that is the controller's refusal (of a list it does not keep) from a
    // list that did not arrive.
    bool getLogggedInInitiatorIDs(bool binaryIds, const Common::string& busType, Schema::StorageSystem& storageSystem,
                                  IdList& ids, unsigned int listType, bool& refused);
    // False when an adapter whose ports would be listed could not be read (the list is short).
    bool getLocalInitiatorIDs(const Common::string& busType, Schema::StorageSystem& storageSystem, IdList& ids);
    bool getHostModes(Schema::StorageSystem& storageSystem, IdMap& modes, IdList& ids);
    static void Merge(IdList& into, const IdList& from);
    bool contains(const IdList& list, const Common::string& id) const;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    // What one visit read of the box's hosts, source by source.
    struct Hosts {
        IdList merged, loggedIn, local;
        IdMap names, modes;
        bool hostModeBox = false;
        bool allRead = true;
        // The first logged-in list was read: a host on neither list is known to be logged out.
        bool loggedOutKnown = false;
        // Every adapter of this host was read: a host not among their ports is known to be another's.
        bool remoteKnown = false;
    };

    void readHosts(Schema::StorageSystem& storageSystem, bool binaryIds, const Common::string& busType, Hosts& hosts);
    Common::shared_ptr<Core::Device> initiatorOf(const Common::string& id, const Hosts& hosts) const;
};

}  // namespace Operations
