// The RAID-level and stripe-size tree a controller answers, in its identify-driven form (the
// controller states its largest stripes) and its model-table form, and the trees of a controller
// inside a storage system and of the storage system itself, against the simulated library.
#include <ostream>
#include <string>
#include <vector>

#include "core/capability.h"
#include "storage/discoverarraycontroller.h"
#include "storage/discoverstoragesystem.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/readstoragesysteminfo.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace HandBuiltTree;
using Operation = Common::shared_ptr<Core::DeviceOperation>;
using Levels = std::vector<std::string>;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;

// A missing attribute comes back as empty text, so callers can compare the result without asking
// first. It can't be told apart from an attribute that holds empty text.
std::string valueOf(const Core::Capability& node, const char* name) {
    return node.hasAttribute(name) ? text(node.getValueFor(name)) : "";
}

// An instance's value, held under its class's argument name, with "*" when it is the default.
std::string instanceText(const Core::Capability& instance, const Core::Capability& ofClass) {
    // The key is looked up in two steps: the class names its argument, and the instance holds its
    // value under that name. Under a class whose ATTR_NAME_ATTRIBUTE_NAME is
    // ATTR_NAME_STRIPE_SIZE, the instance is read by ATTR_NAME_STRIPE_SIZE, giving "256", or
    // "256*" when it is the default.
    std::string value = valueOf(instance, valueOf(ofClass, "ATTR_NAME_ATTRIBUTE_NAME").c_str());
    if (valueOf(instance, "ATTR_NAME_DEFAULT_VALUE") == "ATTR_VALUE_DEFAULT_VALUE_TRUE") value += "*";
    return value;
}

// The class of the root for an argument, or empty.
CapabilityPtr classOf(const CapabilityPtr& root, const char* argument) {
    // Only direct children are searched and the first match wins. Callers must test the pointer
    // before using it, as a tree without the class is a normal answer.
    for (auto it = root->beginChild(); it != root->endChild(); ++it)
        if (valueOf(**it, "ATTR_NAME_ATTRIBUTE_NAME") == argument) return *it;
    return CapabilityPtr();
}

// Each offered level as "level: size size ...", its sizes in order.
Levels levelsOf(const CapabilityPtr& root) {
    // The tree alternates classes and instances: root, RAID class, levels, stripe class, sizes.
    // Children are taken in tree order and never sorted, so comparing two results also compares
    // their order. A root without a RAID class gives an empty list.
    Levels levels;
    CapabilityPtr raid = classOf(root, "ATTR_NAME_RAID");
    if (!raid.get()) return levels;
    for (auto level = raid->beginChild(); level != raid->endChild(); ++level) {
        // A level without sizes still gets its line, ending at the colon. "ATTR_VALUE_RAID_60:"
        // thus means offered with no stripe, while a level that is not offered has no line.
        std::string line = instanceText(**level, *raid) + ":";
        for (auto stripes = (*level)->beginChild(); stripes != (*level)->endChild(); ++stripes) {
            // No expected line holds this mark, so a class of another argument below a level fails
            // the comparison even if its values look like sizes.
            if (valueOf(**stripes, "ATTR_NAME_ATTRIBUTE_NAME") != "ATTR_NAME_STRIPE_SIZE") line += " (other class)";
            for (auto size = (*stripes)->beginChild(); size != (*stripes)->endChild(); ++size)
                line += " " + instanceText(**size, **stripes);
        }
        levels.push_back(line);
    }
    return levels;
}

// One controller and the exact tree it must answer. The controller text is a piece of JSON without
// its outer braces, which readController puts inside the controller's object.
struct TreeCase {
    const char* what;
    const char* controller;  // the topology's controller, fields after the slot
    Levels levels;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's description in a failure
// instead of the bytes of the struct.
void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.what; }

// The leading space matters, as the text is joined straight onto "ATTR_VALUE_RAID_0:". One side of
// that join must be a std::string, since two C strings can't be added.
const char* const kAllStripes = " 16 32 64 128 256* 512";

// Where max_stripe is given, sizes double from 16 while they do not pass the limit: 100 admits 16,
// 32 and 64, as 128 is above it. A default beyond the limit is not replaced by a smaller one, so
// RAID 5 limited to 32 shows no star, while RAID 50 keeps its 32*. RAID 6 is listed only in cases
// with a "pkw" field and parity RAID; RAID 60 doesn't need that field.
const TreeCase kTreeCases[] = {
    {"stated stripes, WESKIL with PKW",
     R"("model_code": "0x4A2B1A7C", "pkw": "0xC2",
        "max_stripe": {"raid01": 256, "raid45": 1024, "raid6": 512})",
     {"ATTR_VALUE_RAID_0: 16 32 64 128 256*", "ATTR_VALUE_RAID_1: 16 32 64 128 256*",
      "ATTR_VALUE_RAID_10: 16 32 64 128 256*", "ATTR_VALUE_RAID_5: 16 32 64 128 256* 512 1024",
      "ATTR_VALUE_RAID_6: 16 32 64 128 256* 512", "ATTR_VALUE_RAID_50: 16 32* 64 128 256 512 1024",
      "ATTR_VALUE_RAID_60: 16 32* 64 128 256 512"}},
    {"a largest mirror stripe of 100 admits the powers below it and no default",
     R"("model_code": "0x4A2B1A7C", "max_stripe": {"raid01": 100, "raid45": 32, "raid6": 0})",
     {"ATTR_VALUE_RAID_0: 16 32 64", "ATTR_VALUE_RAID_1: 16 32 64", "ATTR_VALUE_RAID_10: 16 32 64",
      "ATTR_VALUE_RAID_5: 16 32", "ATTR_VALUE_RAID_50: 16 32*", "ATTR_VALUE_RAID_60:"}},
    {"no parity stripe stated: the parity levels without sizes",
     R"("model_code": "0x4A2B1A7C", "max_stripe": {"raid01": 128, "raid45": 0, "raid6": 0})",
     {"ATTR_VALUE_RAID_0: 16 32 64 128", "ATTR_VALUE_RAID_1: 16 32 64 128", "ATTR_VALUE_RAID_10: 16 32 64 128",
      "ATTR_VALUE_RAID_5:", "ATTR_VALUE_RAID_50:", "ATTR_VALUE_RAID_60:"}},
    {"stated stripes without parity RAID",
     R"("model_code": "0x4A2B1A7C", "pkw": "0xC2", "features": ["no_parity_raid"],
        "max_stripe": {"raid01": 512, "raid45": 1024, "raid6": 512})",
     {std::string("ATTR_VALUE_RAID_0:") + kAllStripes, std::string("ATTR_VALUE_RAID_1:") + kAllStripes,
      std::string("ATTR_VALUE_RAID_10:") + kAllStripes}},
    {"model table, a model outside it, PKW without parity groups",
     R"("model_code": "0x4A2B1A70", "pkw": "0xC2")",
     {std::string("ATTR_VALUE_RAID_0:") + kAllStripes, std::string("ATTR_VALUE_RAID_1:") + kAllStripes,
      std::string("ATTR_VALUE_RAID_10:") + kAllStripes, "ATTR_VALUE_RAID_5: 16 32* 64 128",
      "ATTR_VALUE_RAID_6: 16 32* 64 128"}},
    {"model table, parity groups without PKW",
     R"("model_code": "0x4A2B1A70", "features": ["mpg"])",
     {std::string("ATTR_VALUE_RAID_0:") + kAllStripes, std::string("ATTR_VALUE_RAID_1:") + kAllStripes,
      std::string("ATTR_VALUE_RAID_10:") + kAllStripes, "ATTR_VALUE_RAID_5: 16 32* 64 128",
      "ATTR_VALUE_RAID_50: 16 32* 64 128", "ATTR_VALUE_RAID_60: 16 32* 64 128"}},
    {"model table, BRILMAR: large stripes for the RAID 5 family only",
     R"("model_code": "0x4A2B1A44", "pkw": "0xC2", "features": ["mpg"])",
     {std::string("ATTR_VALUE_RAID_0:") + kAllStripes, std::string("ATTR_VALUE_RAID_1:") + kAllStripes,
      std::string("ATTR_VALUE_RAID_10:") + kAllStripes, "ATTR_VALUE_RAID_5: 16 32 64 128* 256 512",
      "ATTR_VALUE_RAID_6: 16 32* 64 128", "ATTR_VALUE_RAID_50: 16 32* 64 128 256 512",
      "ATTR_VALUE_RAID_60: 16 32* 64 128"}},
    {"model table, DREMLO: RAID 50 defaults to 128",
     R"("model_code": "0x4A2B1A48", "pkw": "0xC2", "features": ["mpg"])",
     {std::string("ATTR_VALUE_RAID_0:") + kAllStripes, std::string("ATTR_VALUE_RAID_1:") + kAllStripes,
      std::string("ATTR_VALUE_RAID_10:") + kAllStripes, "ATTR_VALUE_RAID_5: 16 32 64 128* 256 512",
      "ATTR_VALUE_RAID_6: 16 32* 64 128 256 512", "ATTR_VALUE_RAID_50: 16 32 64 128* 256 512",
      "ATTR_VALUE_RAID_60: 16 32* 64 128 256 512"}},
    {"model table without parity RAID",
     R"("model_code": "0x4A2B1A44", "features": ["no_parity_raid", "mpg"])",
     {std::string("ATTR_VALUE_RAID_0:") + kAllStripes, std::string("ATTR_VALUE_RAID_1:") + kAllStripes,
      std::string("ATTR_VALUE_RAID_10:") + kAllStripes}},
};

class SimRaidCapability : public SimulatedStateFixture {
protected:
    // The host controller of a one-controller topology, discovered and read once.
    DevicePtr readController(const std::string& fields) {
        // The fixed part ends in a comma, so the fields must not be empty, or the topology would
        // not be valid JSON.
        useTopologyText(R"({"name": "tree", "controllers": [{"slot": 1, "serial": "KDXC00311", )" + fields + "}]}");
        root->perform(Operation(new Operations::DiscoverArrayController()));
        // Nothing discovered gives an empty pointer, which each test asserts on before going
        // further.
        if (root->beginChild() == root->endChild()) return DevicePtr();
        DevicePtr controller = *root->beginChild();
        controller->perform(Operation(new Operations::ReadArrayControllerInfo()));
        return controller;
    }

    // Must stay declared before root: members are initialised in declaration order, and root's
    // initialiser calls into this one. GoogleTest builds a new fixture for each test, so no test
    // sees another's devices.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class SimRaidCapabilityForms : public SimRaidCapability, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(SimRaidCapabilityForms, OfferTheLevelsAndStripesOfTheController) {
    const TreeCase& c = GetParam();
    DevicePtr controller = readController(c.controller);
    ASSERT_TRUE(controller.get());
    // A new reader, so the tree can't come from anything kept in the operation object that
    // readController used.
    Operations::ReadArrayControllerInfo reader;
    EXPECT_EQ(levelsOf(reader.getCapabilityPtr(controller)), c.levels);
}

// Test names may not hold the spaces and commas of the descriptions, so the index is used. A case
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Controllers, SimRaidCapabilityForms, ::testing::ValuesIn(kTreeCases),
                         [](const ::testing::TestParamInfo<TreeCase>& info) { return std::to_string(info.index); });

TEST_F(SimRaidCapability, EachCallSendsAnIdentifyAndBuildsATreeOfItsOwn) {
    DevicePtr controller = readController(R"("model_code": "0x4A2B1A70")");
    ASSERT_TRUE(controller.get());
    Operations::ReadArrayControllerInfo reader;
    // Counted after the setup, whose own requests must not enter the sum. Opcode 17 is the 0x11
    // that the fault commands name.
    const size_t before = requestLog("call = 'bmic' AND opcode = 17").size();
    CapabilityPtr first = reader.getCapabilityPtr(controller);
    CapabilityPtr second = reader.getCapabilityPtr(controller);
    // Both trees are still held here, so different addresses do prove two separate objects.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(levelsOf(first), levelsOf(second));
    EXPECT_EQ(requestLog("call = 'bmic' AND opcode = 17").size(), before + 2);
}

TEST_F(SimRaidCapability, AFailedIdentifyLeavesTheRootWithoutChildren) {
    DevicePtr controller = readController(R"("model_code": "0x4A2B1A70")");
    ASSERT_TRUE(controller.get());
    // Set only after the controller was discovered and read, so that the fault meets the identify
    // of the capability call and not one of the setup.
    ASSERT_EQ(simulatorTool("fault bmic 0x11 1 scsi=2 key=5 asc=36"), 0);
    Operations::ReadArrayControllerInfo reader;
    // This local root is the capability tree and hides the fixture's device root for the rest of
    // the test.
    CapabilityPtr root = reader.getCapabilityPtr(controller);
    ASSERT_TRUE(root.get());
    EXPECT_TRUE(root->beginChild() == root->endChild());
    // Four levels are RAID 0, 1, 10 and 5: this model without PKW and parity groups offers no RAID
    // 6, 50 or 60.
    EXPECT_EQ(levelsOf(reader.getCapabilityPtr(controller)).size(), 4u) << "the next call is answered again";
}

TEST_F(SimRaidCapability, AControllerInABoxAnswersNothingAndTheBoxAnswersLevelsAndHostModes) {
    useTopologyFile(shippedTopology("storage-system.json"));
    // Discovery goes down one layer at a time: the box is found from the root, then the controller
    // from the box, and each is read before its tree is asked for.
    root->perform(Operation(new Operations::DiscoverStorageSystem()));
    ASSERT_EQ(childKeys(root), std::vector<std::string>{"SS:KDXS00500"});
    DevicePtr box = *root->beginChild();
    box->perform(Operation(new Operations::DiscoverArrayController()));
    ASSERT_FALSE(box->beginChild() == box->endChild());
    DevicePtr controller = *box->beginChild();
    controller->perform(Operation(new Operations::ReadArrayControllerInfo()));
    box->perform(Operation(new Operations::ReadStorageSystemInfo()));

    Operations::ReadArrayControllerInfo controllerReader;
    CapabilityPtr none = controllerReader.getCapabilityPtr(controller);
    // The answer is a root without children, not an empty pointer; the line would otherwise
    // dereference null.
    EXPECT_TRUE(none->beginChild() == none->endChild());

    Operations::ReadStorageSystemInfo boxReader;
    CapabilityPtr tree = boxReader.getCapabilityPtr(box);
    // Without this check the next comparison would also pass on two empty lists.
    EXPECT_FALSE(levelsOf(tree).empty());
    EXPECT_EQ(levelsOf(tree), levelsOf(Operations::ReadStorageSystemInfo::getRaidCapabilityPtr(box)));
    CapabilityPtr modes = classOf(tree, "ATTR_NAME_HOST_MODE");
    ASSERT_TRUE(modes.get());
    // The simulated controller's host modes, numbered from 0 in this order.
    const char* const names[] = {"Default", "Windows", "Server", "Workstation", "Cluster", "Virtual", "Legacy"};
    std::vector<std::string> offered, expected;
    for (auto it = modes->beginChild(); it != modes->endChild(); ++it) {
        std::string entry = instanceText(**it, *modes);
        // Each mode carries a nested class with its number, giving for the first "Default*
        // ATTR_NAME_HOST_MODE_NUMBER=0". A star on a number or a further class would alter the
        // text and fail the test.
        for (auto number = (*it)->beginChild(); number != (*it)->endChild(); ++number)
            for (auto value = (*number)->beginChild(); value != (*number)->endChild(); ++value)
                entry += " " + valueOf(**number, "ATTR_NAME_ATTRIBUTE_NAME") + "=" + instanceText(**value, **number);
        offered.push_back(entry);
    }
    // The bound is the length of names, so the two must change together. Only the mode at index 0
    // is expected as the default.
    for (unsigned int i = 0; i < 7; ++i)
        expected.push_back(std::string(names[i]) + (i == 0 ? "*" : "") +
                           " ATTR_NAME_HOST_MODE_NUMBER=" + std::to_string(i));
    EXPECT_EQ(offered, expected);
}

}  // namespace
