// Schema::StorageSystem: an external storage box reached through one or more paths.
#pragma once

#include "common/ctllist.h"
#include "common/ctlpair.h"
#include "io/concretebmicdevice.h"
#include "io/concretezolpdevice.h"
#include "io/concretescsidevice.h"
#include "commands/drivemap.h"
#include "schema/kindframe.h"

namespace Schema {

// An external storage box reached through one or more paths; every request
// goes through the best path, which is kept first.
class StorageSystem : public KindBase<Core::DeviceComposite, StorageSystem, MAX_EMBEDDED_STORAGE_SYSTEM_OBJECTS>,
                      public ConcreteBMICDevice,
                      public ConcreteZOLPDevice,
                      public ConcreteSCSIDevice {
public:
    static const unsigned char HBA_PORT_NOT_APPLICABLE = 0xFF;

    // One controller of the box seen through one host-side adapter.
    struct _STORAGE_SYSTEM_PATH {
        void* handle;
        void* hostHandle;
        bool active;
        Common::string controllerSerialNumber;
        unsigned char slot;
        unsigned char hbaPort;
        unsigned char busType;

        _STORAGE_SYSTEM_PATH()
            : handle(0), hostHandle(0), active(false), slot(0), hbaPort(HBA_PORT_NOT_APPLICABLE), busType(0) {}
        bool operator<(const _STORAGE_SYSTEM_PATH& other) const;
    };

    typedef Common::list<_STORAGE_SYSTEM_PATH, Common::DefaultAllocator> PathList;
    typedef Common::pair<unsigned short, Common::string> ACLEntry;
    typedef Common::list<ACLEntry, Common::DefaultAllocator> ACLList;

    StorageSystem(const _STORAGE_SYSTEM_PATH& path, const unsigned short& maxLogicalDrives,
                  const unsigned short& maxPhysicalDrives, const Common::string& chassisSerialNumber,
                  const Common::string& productId, const Common::string& busType);
    StorageSystem(const StorageSystem& other);
    ~StorageSystem() override;

    bool operator==(const Core::Device& other) const override;
    Core::OperationReturnList Reenumerate(const ReenumeratePredicate& predicate) override;
    void UpdateWith(DevicePtr other) override;

    void AddStorageSystemPath(const _STORAGE_SYSTEM_PATH& path);
    void ClearStorageSystemPathList();
    PathList storageSystemPathList() const;
    Common::string productID() const;
    Common::string busType() const;
    void ActiveActiveSettings(const bool& hasSettings, const LogicalDriveMap& ownership);
    bool hasActiveActiveSettings() const;
    LogicalDriveMap lunOwnership() const;
    ACLList aclEntryList() const;
    void AddACLEntry(const ACLEntry& entry);
    void ClearACLList();
    Core::OperationReturn refreshHandles();

    bool rescanScsiBus() const override;
    uint32_t bufferSizeLimit() const override;

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    typedef Common::map<Common::string, StorageSystem*, Common::DefaultAllocator> FoundBoxes;
    void sortAndRebind();
    // Whether the tree holds each box found but this one, with as many paths as found.
    bool treeHoldsEvery(const FoundBoxes& found, const Common::string& own);

    ACLList m_aclEntries;
    PathList m_paths;
    Common::string m_productId;
    Common::string m_busTypeText;
    bool m_hasActiveActive;
    LogicalDriveMap m_ownership;
};

// Finds every storage system reachable now, keyed by chassis serial number;
// the caller owns the storage systems it returns. False when a remote
// controller could not be identified or listed. Discovery installs it.
typedef bool (*StorageSystemFinderFunction)(
    Common::map<Common::string, StorageSystem*, Common::DefaultAllocator>& found);
void SetStorageSystemFinder(StorageSystemFinderFunction finder);

// The private mark of the root while a remote controller could not be
// identified or listed: a storage system may lack the path through it, or be
// missing.
inline const char* const kRemoteControllersNotAllRead = "RemoteControllersNotAllRead";
bool remoteControllersNotAllRead(Core::Device& device);
// A new command line begins: the mark stands for what an earlier line read, until a reading of
// this line decides it.
void ageRemoteControllersMark(Core::Device& device);

}  // namespace Schema
