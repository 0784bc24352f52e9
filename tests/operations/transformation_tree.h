// An array ready to be transformed, on a hand-built tree: a sound controller with cache,
// transformation memory and ACE, the array's data drives and unassigned drives beside it, and
// the helpers that perform an operation and read its capability tree.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/capabilityfinder.h"
#include "core/deviceoperation.h"
#include "schema/physicaldrive.h"
#include "tests/operations/array_model_tree.h"

namespace TransformationTesting {

using namespace ArrayModelTesting;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace CAP = Interface::KELMMod::Capability;
namespace KReason = Interface::KELMMod::UnavailableOperationReason;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;
using Arguments = std::vector<std::pair<std::string, std::string>>;

// Hands the device an attribute on the private path, apart from the published ones. The text
// becomes a Common::string before it goes into the Any, so the Any is built from a string object
// and not from a bare pointer.
inline void privateText(Core::Device& device, const char* name, const char* value) {
    device.ReceivePrivateAttribute(Core::PrivateAttribute(name, Common::Any(Common::string(value))));
}

// Starts from a controller on which nothing stands in the way. A test adds its array and drives
// with array() and physicalDrive(), takes away or changes the one condition it is about, and then
// calls perform() or reads the capability tree.
class TransformableArray : public ::testing::Test {
protected:
    // Sets up the controller only. There is no array until a test calls array(), so tree.array
    // must not be used before that.
    explicit TransformableArray(const char* unitType = AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) : tree(unitType) {
        Core::Device& controller = *tree.controllerPtr;
        publish(controller, AC::ATTR_NAME_STATUS, Common::string(AC::ATTR_VALUE_STATUS_OK));
        publish(controller, AC::ATTR_NAME_CACHE_STATUS, Common::string(AC::ATTR_VALUE_CACHE_STATUS_OK));
        tree.transformationCache(4096);
        privateText(controller, AC::ATTR_NAME_ACE_SUPPORTED, AC::ATTR_VALUE_ACE_SUPPORTED_TRUE);
        privateText(controller, AC::ATTR_NAME_MPG_SUPPORTED, AC::ATTR_VALUE_MPG_SUPPORTED_TRUE);
        maxDrivesPerArray(14);
        // Only the sense command 0x50 gets its buffer filled; other commands succeed with their
        // buffers as they were. A test that needs a refusal replaces this answer.
        tree.unit().script.answer = [](BMICDevice::BMICRequest& request, size_t) {
            if (request.command == 0x50) senseConfiguration(request);
            return true;
        };
    }

public:
    // The public way to the limit, for helpers outside the fixture that hold only a reference to
    // it.
    void setMostDrives(unsigned short most) { maxDrivesPerArray(most); }

protected:
    // The Any is built from an unsigned short, unlike the text attributes above; keep the type
    // when changing the parameter.
    void maxDrivesPerArray(unsigned short most) {
        tree.controllerPtr->ReceivePrivateAttribute(
            Core::PrivateAttribute(AC::ATTR_NAME_MAX_DRIVES_PER_ARRAY, Common::Any(most)));
    }

    // An array of these data drives (each also a physical drive below the unit) in good order,
    // holding the logical drives of these numbers.
    DevicePtr array(std::initializer_list<unsigned int> data, std::initializer_list<unsigned int> logicalDrives,
                    unsigned long long blocksPerDrive = 100000, std::initializer_list<unsigned int> spares = {}) {
        // This only marks the numbers as used in the array's map. No logical drive device is made
        // here, so a test that needs one adds it to the tree itself.
        LogicalDriveMap numbers;
        for (unsigned int n : logicalDrives) numbers.set(n, true);
        tree.addArray(drives(data), drives(spares), blocksPerDrive, 2048, numbers);
        publish(*tree.array, A::ATTR_NAME_STATUS, Common::string(A::ATTR_VALUE_STATUS_OK));
        publish(*tree.array, A::ATTR_NAME_INTERFACE, Common::string("SAS"));
        // Spares get no physical drive device here, only their place in the array's spare map. A
        // test that wants one calls physicalDrive() for it.
        for (unsigned int n : data) physicalDrive(n, PD::ATTR_VALUE_DRIVE_TYPE_DATA, blocksPerDrive);
        return tree.array;
    }

    // Makes one physical drive below the unit. The status is always good and the unique id comes
    // from the number, so two drives of one number would share an id and could not be told apart
    // in an offer.
    DevicePtr physicalDrive(unsigned int number, const char* driveType, unsigned long long blocks,
                            const char* interface = "SAS") {
        DevicePtr drive(
            new Schema::PhysicalDrive(nullptr, static_cast<unsigned short>(number), Schema::PhysicalDrive::UNASSIGNED));
        tree.unitPtr->receive(drive);
        publish(*drive, PD::ATTR_NAME_DRIVE_TYPE, Common::string(driveType));
        publish(*drive, PD::ATTR_NAME_INTERFACE, Common::string(interface));
        publish(*drive, PD::ATTR_NAME_TOTAL_BLOCKS, blocks);
        publish(*drive, PD::ATTR_NAME_STATUS, Common::string(PD::ATTR_VALUE_STATUS_OK));
        publish(*drive, Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID, idOf(number));
        return drive;
    }

    // Drive 7 becomes "PD7". Tests name drives by this text, both as operation arguments and in
    // the drives they expect from offersOf().
    static Common::string idOf(unsigned int number) { return Common::string(("PD" + std::to_string(number)).c_str()); }

    // Sets the arguments one by one in the given order and then lets the device perform the
    // operation. Arguments is a list of pairs and not a map, so the same name may occur several
    // times, for example once for each chosen drive.
    static Core::OperationReturn perform(const DevicePtr& device, Common::shared_ptr<Core::DeviceOperation> operation,
                                         const Arguments& arguments) {
        for (const auto& argument : arguments)
            operation->SetArgument(Core::DeviceOperation::Argument(
                Core::DeviceOperation::ACTION_SET,
                Core::Attribute(argument.first.c_str(), Core::AttributeValue(argument.second.c_str()))));
        return device->perform(operation);
    }

    // Looks through the whole log since the tree was built and returns copies in sending order; an
    // empty result means the opcode was never sent.
    std::vector<SentBmicRequest> sentWith(unsigned char opcode) {
        std::vector<SentBmicRequest> found;
        for (const SentBmicRequest& sent : tree.unit().script.sent())
            if (sent.command == opcode) found.push_back(sent);
        return found;
    }

    ArrayTree tree;
};

// An empty text means that the source carries no reason, so a test can compare without asking for
// the attribute first.
inline std::string reasonOf(const Core::AttributeSource& source) {
    return source.hasAttribute(KReason::ATTR_NAME_UNAVAILABLE_REASON)
               ? text(source.getValueFor(KReason::ATTR_NAME_UNAVAILABLE_REASON))
               : std::string();
}

// A missing attribute reads "(none)", which keeps it apart from one that is present but empty.
inline std::string attributeOf(const Core::Capability& node, const char* name) {
    return node.hasAttribute(name) ? text(node.getValueFor(name)) : std::string("(none)");
}

// Copies the shared pointers in tree order, so the list can be indexed and its nodes outlive the
// iteration.
inline std::vector<CapabilityPtr> childrenOf(const CapabilityPtr& node) {
    std::vector<CapabilityPtr> children;
    for (Core::Capability::const_iterator it = node->beginChild(); it != node->endChild(); ++it)
        children.push_back(*it);
    return children;
}

// The value of an instance, read through the attribute its class names.
inline std::string valueOf(const CapabilityPtr& instance, const char* argument) {
    return attributeOf(*instance, argument);
}

// A node without the attribute counts as not default, because "(none)" is compared like any other
// value.
inline bool isDefault(const CapabilityPtr& node) {
    return attributeOf(*node, CAP::ATTR_NAME_DEFAULT_VALUE) == CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE;
}

inline bool isCurrent(const CapabilityPtr& node) {
    return attributeOf(*node, CAP::ATTR_NAME_CURRENT_VALUE) == CAP::ATTR_VALUE_CURRENT_VALUE_TRUE;
}

// The values of a class's instances, in order.
inline std::vector<std::string> valuesOf(const CapabilityPtr& classNode, const char* argument) {
    std::vector<std::string> values;
    for (const CapabilityPtr& child : childrenOf(classNode)) values.push_back(valueOf(child, argument));
    return values;
}

// One way of changing an array's drives as a capability tree offers it: the way, whether it is
// the default, and the drives with how many of them to choose.
struct Offer {
    // Limits are kept as the texts of the tree, not as numbers, so a limit the tree leaves out
    // shows as "(none)" in a failed comparison.
    std::string type;
    bool isDefault;
    std::string minimum, maximum, increment;
    std::vector<std::string> drives;
    // The drives are compared in order: the same drives listed differently make a different offer.
    bool operator==(const Offer& o) const {
        return type == o.type && isDefault == o.isDefault && minimum == o.minimum && maximum == o.maximum &&
               increment == o.increment && drives == o.drives;
    }
};

// GoogleTest prints values through this operator, so a failed comparison shows the offers readably
// and not as raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Offer& o) {
    out << o.type << (o.isDefault ? " (default)" : "") << " min " << o.minimum << " max " << o.maximum << " step "
        << o.increment << " drives";
    for (const std::string& d : o.drives) out << " " << d;
    return out;
}

// The ways below the root's class of `wayArgument`, each with its one class of drives.
inline std::vector<Offer> offersOf(const CapabilityPtr& root, const char* wayArgument) {
    // The walk goes down four levels: the root, the class of ways, each way, and that way's class
    // of drives, whose instances are identified by unique id.
    const char* const uniqueId = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
    std::vector<Offer> offers;
    for (const CapabilityPtr& ways : childrenOf(root)) {
        // Expectations and not assertions, since the ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_EQ(wayArgument, attributeOf(*ways, CAP::ATTR_NAME_ATTRIBUTE_NAME));
        for (const CapabilityPtr& way : childrenOf(ways)) {
            // A way is an action to choose and not a state the array is in, so none may be marked
            // current.
            EXPECT_FALSE(isCurrent(way));
            const std::vector<CapabilityPtr> classes = childrenOf(way);
            EXPECT_EQ(1u, classes.size());
            // The missing class has been reported by now. Going on would index an empty vector, so
            // the way is left out of the result.
            if (classes.empty()) continue;
            const Core::Capability& drives = *classes[0];
            offers.push_back({valueOf(way, wayArgument), isDefault(way),
                              attributeOf(drives, CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM),
                              attributeOf(drives, CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM),
                              attributeOf(drives, CAP::ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT),
                              valuesOf(classes[0], uniqueId)});
        }
    }
    return offers;
}

}  // namespace TransformationTesting
