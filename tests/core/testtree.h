// Small device kinds and scripted operations for exercising the core model
// without hardware. The "hardware" is a script that discover and read
// operations consult.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/cloneableinherit.h"
#include "core/deviceassociation.h"
#include "core/deviceassociationoperation.h"
#include "core/devicecomposite.h"
#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "core/operationregistry.h"

namespace TestTree {

using Core::Attribute;
using Core::AttributeValue;
using DevicePtr = Common::shared_ptr<Core::Device>;
using OperationPtr = Common::shared_ptr<Core::DeviceOperation>;

// Attribute that holds a test device's identity: equality, the printed id and the array-to-drive
// matching all read it.
inline const char* KEY() { return "TEST_KEY"; }
inline const char* TYPE() { return Interface::KELMMod::Device::ATTR_NAME_TYPE; }
inline const char* UID() { return Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID; }

// Number of test devices alive, to show that dropping a tree frees it.
inline std::atomic<int>& liveDevices() {
    // A static inside an inline function is one object for the whole program, so each source file
    // that includes this header sees the same count.
    static std::atomic<int> count(0);
    return count;
}

// A device kind whose identity is its key; its id is prefix ":" key.
template <class Tag, class Base>
class Kind : public Common::CloneableInherit<Base, DevicePtr, Kind<Tag, Base> >,
             public DeviceOperationRegistry<Kind<Tag, Base> > {
public:
    // Type and key are stored as ordinary attributes, and later comparisons read the key back from
    // there. The count goes up last: if a Receive throws, the destructor does not run, so the
    // device must not have been counted yet.
    explicit Kind(const std::string& key) {
        this->Receive(Attribute(TYPE(), Tag::type()));
        this->Receive(Attribute(KEY(), key.c_str()));
        ++liveDevices();
    }
    // Copies must be counted too, because the destructor counts down for them as well; an implicit
    // copy constructor would let the total drift below zero.
    Kind(const Kind& other) : Common::CloneableInherit<Base, DevicePtr, Kind>(other) { ++liveDevices(); }
    ~Kind() override { --liveDevices(); }

    // The cast makes the kind part of the identity: a controller and an array with key "1" differ,
    // while two drives with key "1" are equal whatever their other attributes say.
    bool operator==(const Core::Device& other) const override {
        const Kind* same = dynamic_cast<const Kind*>(&other);
        return same != nullptr && same->getValueFor(KEY()) == this->getValueFor(KEY());
    }
    // Comparing this address for two devices tells whether they lock on the same mutex.
    const void* lockIdentity() const { return &this->mutex(); }
    void keepOwnLock() { this->m_useParentMutex = false; }
    // Returns the list itself, not a copy, so bind() and clearRegistries() change the registry in
    // place.
    static Core::OperationList& operations() { return *DeviceOperationRegistry<Kind>::DeviceOperationListPtr(); }

protected:
    // Builds ids such as "PD:5-500" from the prefix "PD" and the key "5-500". The hardware script
    // is indexed by these ids, so changing the format means changing the scripts too.
    Common::string toStringImpl() const override {
        return Common::string(Tag::prefix()) + ":" + this->getValueFor(KEY());
    }
    Core::OperationReturn performImpl(Core::VisitorDevice&) override {
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
    }
};

struct ControllerTag {
    static const char* type() { return "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"; }
    static const char* prefix() { return "AC"; }
};
struct ArrayTag {
    static const char* type() { return "ATTR_VALUE_TYPE_ARRAY"; }
    static const char* prefix() { return "A"; }
};
struct DriveTag {
    static const char* type() { return "ATTR_VALUE_TYPE_PHYSICAL_DRIVE"; }
    static const char* prefix() { return "PD"; }
};

using Controller = Kind<ControllerTag, Core::DeviceComposite>;
using Array = Kind<ArrayTag, Core::DeviceComposite>;
using Drive = Kind<DriveTag, Core::Device>;  // a leaf kind: holds no children

// The tree's root. Its own pointer shares no ownership with its owner, so the
// root never keeps itself alive.
class Root : public Common::CloneableInherit<Core::DeviceComposite, DevicePtr, Root>,
             public DeviceOperationRegistry<Root> {
public:
    Root() : m_self(this) {
        ++liveDevices();
        Receive(Attribute(TYPE(), Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT));
        Receive(Attribute(UID(), "MR:0"));
    }
    // The copy points m_self at itself. Copying the other root's pointer would make getDevicePtr()
    // hand out the original instead of the copy.
    Root(const Root& other) : Common::CloneableInherit<Core::DeviceComposite, DevicePtr, Root>(other), m_self(this) {
        ++liveDevices();
    }
    ~Root() override {
        // The root is already being destroyed here. Without this release, the destruction of
        // m_self after this body would delete the same object a second time.
        m_self.releaseWithNoDeletion();
        --liveDevices();
    }

    DevicePtr getDevicePtr() const override { return m_self; }
    // Any two roots are equal, as they all carry the one id "MR:0".
    bool operator==(const Core::Device& other) const override { return dynamic_cast<const Root*>(&other) != nullptr; }
    static Core::OperationList& operations() { return *DeviceOperationRegistry<Root>::DeviceOperationListPtr(); }

protected:
    Common::string toStringImpl() const override { return "MR:0"; }
    Core::OperationReturn performImpl(Core::VisitorDevice&) override {
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
    }

private:
    DevicePtr m_self;
};

// What discovery and reads find: children and attributes per device id.
struct ChildRecord {
    std::string kind;  // "controller", "array" or "drive"
    std::string key;
    std::map<std::string, std::string> attributes;
};

struct Hardware {
    // Operations, filters, reset() and record() take this lock around their access to the members
    // below. It is not recursive, so reset() and record() must not be called by code that already
    // holds it.
    std::mutex lock;
    // Keyed by device id, or by "operation@id" to give one discover operation a list of its own.
    std::map<std::string, std::vector<ChildRecord> > children;
    // Device id, then attribute name, then the value a read publishes.
    std::map<std::string, std::map<std::string, std::string> > readings;
    std::set<std::string> failingDiscovery;
    std::set<std::string> refusedDiscovery;
    std::vector<std::string> log;     // "operation@device" in perform order
    std::vector<std::string> checks;  // "operation@device" of each write's check, in the order run

    // One script serves the whole process, so entries from an earlier test stay visible until
    // reset() is called.
    static Hardware& instance() {
        static Hardware hardware;
        return hardware;
    }
    void reset() {
        std::lock_guard<std::mutex> guard(lock);
        children.clear();
        readings.clear();
        failingDiscovery.clear();
        refusedDiscovery.clear();
        log.clear();
        checks.clear();
    }
    void record(const std::string& what) {
        std::lock_guard<std::mutex> guard(lock);
        log.push_back(what);
    }
};

// Any kind text other than "controller" or "array", a misspelt one included, produces a drive.
inline DevicePtr make(const ChildRecord& record) {
    DevicePtr device;
    if (record.kind == "controller")
        device = DevicePtr(new Controller(record.key));
    else if (record.kind == "array")
        device = DevicePtr(new Array(record.key));
    else
        device = DevicePtr(new Drive(record.key));
    // The extra attributes go on before the device is returned, so discovery publishes it
    // complete.
    for (const auto& a : record.attributes) device->Receive(Attribute(a.first.c_str(), a.second.c_str()));
    return device;
}

inline std::string idOf(const Core::Device& device) { return device.toString().c_str(); }

// Refuses on devices listed in the hardware's refused set, by their id alone or, for the
// operation named, as "operation@id".
class RefusingFilter : public Core::Filter {
public:
    explicit RefusingFilter(const std::string& operation = "") : m_operation(operation) {}

protected:
    // For the operation "OPERATION_DISCOVER_TEST" on "AC:1", either "AC:1" or
    // "OPERATION_DISCOVER_TEST@AC:1" in the set refuses. A null device is let through, because the
    // test for null comes before its id is built.
    Core::FilterReturn applyImpl(DevicePtr device) const override {
        Hardware& hw = Hardware::instance();
        std::lock_guard<std::mutex> guard(hw.lock);
        if (device.get() != nullptr &&
            (hw.refusedDiscovery.count(idOf(*device)) || hw.refusedDiscovery.count(m_operation + "@" + idOf(*device))))
            return Core::FilterReturn("ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
        return Core::FilterReturn();
    }

private:
    std::string m_operation;
};

// Publishes the children the hardware lists for the device: under "operation@id" when the
// hardware lists any there for this operation, else under the id. It fails where the failing set
// names the id or "operation@id".
class ScriptedDiscover : public Core::DeviceOperation {
public:
    // Giving each instance its own name allows several discover operations on one kind, each with
    // separate children, failures and refusals.
    explicit ScriptedDiscover(const char* name = "OPERATION_DISCOVER_TEST")
        : Core::DeviceOperation(TYPE_MODIFIER_ALL), m_name(name) {}
    Core::OperationReturn visit(Core::Device& device) override {
        Hardware& hw = Hardware::instance();
        const std::string id = idOf(device);
        const std::string own = std::string(m_name.c_str()) + "@" + id;
        // Logged before the failure check, so a discovery scripted to fail still shows up in the
        // log.
        hw.record(own);
        // The records are copied under the lock and published after it is released. Anything
        // reached from publish that logs or consults the hardware needs the same mutex and would
        // block if it were still held.
        std::vector<ChildRecord> found;
        {
            std::lock_guard<std::mutex> guard(hw.lock);
            if (hw.failingDiscovery.count(id) || hw.failingDiscovery.count(own))
                return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
            // An entry under "operation@id" wins even when its list is empty, which lets one
            // operation find nothing where others find children. An id with no entry gets an empty
            // list from operator[], so nothing is published.
            found = hw.children.count(own) ? hw.children[own] : hw.children[id];
        }
        for (const ChildRecord& record : found) publish(device, make(record));
        return Core::OperationReturn();
    }

protected:
    Common::string nameImpl() const override { return m_name; }
    EnOperationType eTypeImpl() const override { return TYPE_DISCOVER; }
    Common::shared_ptr<Core::Filter> pFilterImpl() const override {
        return Common::shared_ptr<Core::Filter>(new RefusingFilter(m_name.c_str()));
    }

private:
    Common::string m_name;
};

// Publishes the readings the hardware lists for the device.
class ScriptedRead : public Core::DeviceOperation {
public:
    explicit ScriptedRead(const char* name = "OPERATION_READ_TEST", EnTypeModifier modifier = TYPE_MODIFIER_ALL)
        : Core::DeviceOperation(modifier), m_name(name) {}
    Core::OperationReturn visit(Core::Device& device) override {
        Hardware& hw = Hardware::instance();
        const std::string id = idOf(device);
        hw.record(std::string(m_name.c_str()) + "@" + id);
        // Same pattern as in discovery: copy under the lock, publish once it is free. A device
        // without scripted readings yields an empty map and the read still succeeds.
        std::map<std::string, std::string> readings;
        {
            std::lock_guard<std::mutex> guard(hw.lock);
            readings = hw.readings[id];
        }
        for (const auto& r : readings) Publish(device, Attribute(r.first.c_str(), r.second.c_str()), false);
        return Core::OperationReturn();
    }

protected:
    Common::string nameImpl() const override { return m_name; }
    EnOperationType eTypeImpl() const override { return TYPE_READ; }

private:
    Common::string m_name;
};

// A write whose filter refuses devices carrying "BLOCK_WRITE" = "1".
class ScriptedWrite : public Core::DeviceOperation {
public:
    explicit ScriptedWrite(const char* name = "OPERATION_WRITE_TEST")
        : Core::DeviceOperation(TYPE_MODIFIER_ALL), m_name(name) {}
    // The write changes nothing on the device; its entry in the log is the only trace that it was
    // performed.
    Core::OperationReturn visit(Core::Device& device) override {
        Hardware::instance().record(std::string(m_name.c_str()) + "@" + idOf(device));
        return Core::OperationReturn();
    }

protected:
    // Notes every check in the hardware's checks list, apart from the log of performed operations,
    // so a test can tell a write that was only checked from one that ran.
    class BlockFilter : public Core::Filter {
    public:
        explicit BlockFilter(const Common::string& name) : m_name(name) {}

    protected:
        Core::FilterReturn applyImpl(DevicePtr device) const override {
            Hardware& hw = Hardware::instance();
            {
                // The inner scope drops the hardware lock before the device's attribute is read,
                // so the two are not tied together.
                std::lock_guard<std::mutex> guard(hw.lock);
                hw.checks.push_back(std::string(m_name.c_str()) + "@" + idOf(*device));
            }
            // Only the exact text "1" blocks; a value such as "0" or "true" lets the write pass.
            if (device->getValueFor("BLOCK_WRITE") == "1") return Core::FilterReturn("REASON_BLOCKED");
            return Core::FilterReturn();
        }

    private:
        Common::string m_name;
    };
    Common::string nameImpl() const override { return m_name; }
    EnOperationType eTypeImpl() const override { return TYPE_WRITE; }
    Common::shared_ptr<Core::Filter> pFilterImpl() const override {
        return Common::shared_ptr<Core::Filter>(new BlockFilter(m_name));
    }

private:
    Common::string m_name;
};

// Links an array to the drives whose "ARRAY" attribute names the array's key,
// on both sides, under "ASSOCIATION_DATA_DRIVE".
class ScriptedAssociation : public Core::DeviceAssociationOperation {
public:
    ScriptedAssociation() : Core::DeviceAssociationOperation(DriveTag::type()) {}
    Core::OperationReturn visit(Core::Device& device) override {
        Hardware::instance().record("OPERATION_ASSOCIATION_TEST@" + idOf(device));
        // The list holds a plain pointer to this local object, so the predicate is valid only
        // until visit() returns.
        DataDrive predicate;
        PredicateList predicates;
        predicates.push_back(&predicate);
        buildAssociations(device.getDevicePtr(), predicates, DevicePtr());
        return Core::OperationReturn();
    }

protected:
    class DataDrive : public AssociationPredicate {
    public:
        DataDrive() : AssociationPredicate("ASSOCIATION_DATA_DRIVE", BOTH) {}
        // Compares with the array's key, not its id: a drive with "ARRAY" = "0-3" belongs to the
        // array whose id is "A:0-3".
        bool operator()(DevicePtr device, DevicePtr candidate) const override {
            return candidate->getValueFor("ARRAY") == device->getValueFor(KEY());
        }
    };
    Common::string nameImpl() const override { return "OPERATION_ASSOCIATION_TEST"; }
};

// The lists last as long as the process, so operations bound by one test would still be there in
// the next. Kind names and declared pairs are not touched here.
inline void clearRegistries() {
    Root::operations().clear();
    Controller::operations().clear();
    Array::operations().clear();
    Drive::operations().clear();
}

// The list's shared pointer takes ownership, so pass a fresh heap object each time. Binding one
// raw pointer twice would create two separate owners, and both would delete it.
inline void bind(Core::OperationList& list, Core::DeviceOperation* operation) {
    list.push_back(OperationPtr(operation));
}

inline std::vector<std::string> idsOf(const Core::DeviceList& devices) {
    std::vector<std::string> ids;
    for (Core::DeviceList::const_iterator it = devices.begin(); it != devices.end(); ++it) ids.push_back(idOf(**it));
    return ids;
}

inline std::vector<std::string> childIds(const Core::Device& device) {
    std::vector<std::string> ids;
    for (Core::DeviceIterator it = device.beginChild(); it != device.endChild(); ++it) ids.push_back(idOf(**it));
    return ids;
}

// A missing association gives an empty result, the same as one without members; use
// hasAssociation() where the difference matters.
inline std::vector<std::string> memberIds(const Core::Device& device, const char* association) {
    std::vector<std::string> ids;
    if (!device.hasAssociation(association)) return ids;
    Common::shared_ptr<Core::DeviceAssociation> a = device.getAssociation(association);
    for (Core::DeviceIterator it = a->beginDevice(); it != a->endDevice(); ++it) ids.push_back(idOf(**it));
    return ids;
}

// Looks at direct children only, so deeper devices need nested calls. The result is a null pointer
// when no id matches, which callers must rule out before dereferencing.
inline DevicePtr child(const Core::Device& device, const std::string& id) {
    for (Core::DeviceIterator it = device.beginChild(); it != device.endChild(); ++it)
        if (idOf(**it) == id) return *it;
    return DevicePtr();
}

}  // namespace TestTree
