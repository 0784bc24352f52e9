// The discovery mask: which models it enables after a write, the model tables behind it and the
// capability tree it offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/kelmmod.h"
#include "storage/discovery_models.h"
#include "storage/writeallowedcontrollerdiscovery.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;
using Operations::WriteAllowedControllerDiscovery;
using Arguments = std::vector<std::pair<const char*, const char*>>;

const char* const kMaskType = "ATTR_NAME_MASK_TYPE";
const char* const kEnabled = "ATTR_VALUE_MASK_TYPE_ENABLED";
const char* const kDisabled = "ATTR_VALUE_MASK_TYPE_DISABLED";
const char* const kControllerName = "ATTR_NAME_CONTROLLER_NAME";
const char* const kStorageSystemName = "ATTR_NAME_STORAGE_SYSTEM_NAME";
// Two controller models, so that a test can name one and see that the other is not affected.
const char* const kWeskil = "ATTR_VALUE_CONTROLLER_NAME_WESKIL";
const char* const kTolvast = "ATTR_VALUE_CONTROLLER_NAME_TOLVAST";
const char* const kVoskarBox = "ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR";

class DiscoveryMask : public ::testing::Test {
protected:
    // The mask is read through static functions and outlives the operation object that wrote it. A
    // disabled mask without names switches no model off, so each test hands the next one the same
    // state as before any write.
    void TearDown() override { write({{kMaskType, kDisabled}}); }

    // Sends one write through the root and returns its status text. The action applies to the
    // names only; the mask type always goes as a SET, so a test can vary how the names are given
    // while the mask itself stays valid.
    std::string write(const Arguments& arguments,
                      Core::DeviceOperation::EnAction action = Core::DeviceOperation::ACTION_SET) {
        // The std::string makes this a comparison of texts; two const char pointers would be
        // compared by address.
        for (const auto& argument : arguments)
            operation->SetArgument(Core::DeviceOperation::Argument(
                argument.first == std::string(kMaskType) ? Core::DeviceOperation::ACTION_SET : action,
                Core::Attribute(argument.first, Core::AttributeValue(argument.second))));
        // One operation object serves all writes of a test. The tests rely on arguments not
        // carrying over: a write without a mask type is refused although the write before it
        // supplied one.
        Core::OperationReturn result = root->perform(operation);
        return text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_STATUS));
    }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    Common::shared_ptr<Core::DeviceOperation> operation{new WriteAllowedControllerDiscovery()};
};

// Holds wherever the test runs within this suite, because the TearDown of an earlier test has
// enabled all models again.
TEST_F(DiscoveryMask, BeforeAnyWriteEveryModelIsEnabled) {
    EXPECT_TRUE(WriteAllowedControllerDiscovery::isControllerEnabled(kWeskil));
    EXPECT_TRUE(WriteAllowedControllerDiscovery::isStorageSystemEnabled(kVoskarBox));
}

// The rows run in order against one mask, so each also shows that nothing of the row before is
// left. Row two names Weskil; row three disables only Tolvast and expects Weskil to be enabled,
// which would fail if the old name had been kept and was now read as disabled.
TEST_F(DiscoveryMask, AWriteReplacesTheMaskAsAWhole) {
    struct Case {
        const char* what;
        Arguments arguments;
        // Whether each model is expected to be enabled after the write. With an enabled mask only
        // named models are; with a disabled mask all but the named ones; with an unknown type
        // none, named or not.
        bool weskil, tolvast, voskar;
    } cases[] = {
        {"enabled, no names", {{kMaskType, kEnabled}}, false, false, false},
        {"enabled, one of each",
         {{kMaskType, kEnabled}, {kControllerName, kWeskil}, {kStorageSystemName, kVoskarBox}},
         true,
         false,
         true},
        {"disabled, one controller", {{kMaskType, kDisabled}, {kControllerName, kTolvast}}, true, false, true},
        {"an unknown mask type",
         {{kMaskType, "ATTR_VALUE_MASK_TYPE_OTHER"}, {kControllerName, kWeskil}},
         false,
         false,
         false},
        {"disabled, no names", {{kMaskType, kDisabled}}, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write(c.arguments), "ATTR_VALUE_STATUS_SUCCESS") << c.what;
        EXPECT_EQ(WriteAllowedControllerDiscovery::isControllerEnabled(kWeskil), c.weskil) << c.what;
        EXPECT_EQ(WriteAllowedControllerDiscovery::isControllerEnabled(kTolvast), c.tolvast) << c.what;
        EXPECT_EQ(WriteAllowedControllerDiscovery::isStorageSystemEnabled(kVoskarBox), c.voskar) << c.what;
    }
}

TEST_F(DiscoveryMask, NamesComeOnlyFromSetArgumentsAndCompareAsWholeTexts) {
    // The mask type still arrives as a SET, so the write takes effect as an enabled mask without
    // names, and the added name counts for nothing.
    write({{kMaskType, kEnabled}, {kControllerName, kWeskil}}, Core::DeviceOperation::ACTION_ADD);
    EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerEnabled(kWeskil));

    // Naming a model twice does no harm. The two near misses below, a trailing blank and lower
    // case, show that texts are neither trimmed nor folded.
    write({{kMaskType, kEnabled}, {kControllerName, kWeskil}, {kControllerName, kWeskil}});
    EXPECT_TRUE(WriteAllowedControllerDiscovery::isControllerEnabled(kWeskil));
    EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerEnabled("ATTR_VALUE_CONTROLLER_NAME_WESKIL "));
    EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerEnabled("attr_value_controller_name_weskil"));
}

TEST_F(DiscoveryMask, AWriteWithoutAMaskTypeIsRefusedAndChangesNothing) {
    // Sets a known mask first; without it there would be no state for the refused write to leave
    // alone.
    write({{kMaskType, kEnabled}, {kControllerName, kWeskil}});
    EXPECT_EQ(write({{kControllerName, kTolvast}}), "ATTR_VALUE_STATUS_ARGUMENT_MISSING");
    // Both halves are needed: the old name is still in force and the refused one did not get in.
    EXPECT_TRUE(WriteAllowedControllerDiscovery::isControllerEnabled(kWeskil));
    EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerEnabled(kTolvast));
}

// Keys are looked up as texts, not as numbers. 0x4A2B1A7C is 1244338812, yet the hexadecimal form
// and the one with a leading zero find nothing. Trailing blanks count too: the rack box key
// includes its two, while one blank added to a full 16-character key misses.
TEST(DiscoveryModelTables, KeysMatchExactly) {
    struct Case {
        const char* key;
        // The names expected from the two lookups, which are independent: the rack box names a
        // storage system but no controller. Empty means no match, which is reported as an empty
        // text and not as an error.
        std::string controller, storageSystem;
    } cases[] = {
        {"1244338812", kWeskil, ""},  // 0x4A2B1A7C as a local controller publishes it
        {"0x4A2B1A7C", "", ""},
        {"01244338812", "", ""},
        {"QV SERVENTA 1000", "ATTR_VALUE_CONTROLLER_NAME_VOSKAR", kVoskarBox},
        {"QV SERVENTA 1000 ", "", ""},
        {"QV SERVENTA 100", "", ""},
        {"KDX RACK BOX 8  ", "", "ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(WriteAllowedControllerDiscovery::controllerIDTostring(c.key)), c.controller) << c.key;
        EXPECT_EQ(text(WriteAllowedControllerDiscovery::storageSystemIDTostring(c.key)), c.storageSystem) << c.key;
    }
}

TEST(DiscoveryModelTables, BusTypesHaveTextsUpToFibre) {
    // Indexed by bus type number. Fibre is 4, and the last entry covers 5, the first number past
    // it, which has no text.
    const char* expected[] = {"ATTR_VALUE_BUS_TYPE_ISA",  "ATTR_VALUE_BUS_TYPE_EISA",  "ATTR_VALUE_BUS_TYPE_PCI",
                              "ATTR_VALUE_BUS_TYPE_SCSI", "ATTR_VALUE_BUS_TYPE_FIBRE", ""};
    for (unsigned int busType = 0; busType < 6; ++busType)
        EXPECT_EQ(text(WriteAllowedControllerDiscovery::busTypeToString(busType)), expected[busType]) << busType;
}

TEST(DiscoveryModelTables, ThirtyFiveControllerModelsByFiftyKeys) {
    // Pools the names of both tables, since a model may have several keys and would otherwise be
    // counted once per row.
    std::vector<std::string> names;
    for (const auto& row : DiscoveryModels::kControllersBySubsystem) names.push_back(row.name);
    for (const auto& row : DiscoveryModels::kControllersByProduct) names.push_back(row.name);
    // std::unique drops only neighbouring duplicates, hence the sort. It returns the end of the
    // distinct names without shrinking the vector, so the distance from the beginning is their
    // count.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()) - names.begin(), 35);
}

// A capability class as name[instances], an instance as its value with * for default and ! for
// current.
std::string render(const Core::Capability& node) {
    using namespace Interface::KELMMod::Capability;
    std::string out =
        text(node.getValueFor(ATTR_NAME_ATTRIBUTE_NAME)) + "(" + text(node.getValueFor(ATTR_NAME_CARDINALITY)) + ")[";
    for (auto it = node.beginChild(); it != node.endChild(); ++it) {
        if (it != node.beginChild()) out += " ";
        // An instance keeps its value under the attribute its class is about, so the class is
        // asked for that name first. Under the mask class, for example, the instance is read at
        // ATTR_NAME_MASK_TYPE.
        out += text((*it)->getValueFor(node.getValueFor(ATTR_NAME_ATTRIBUTE_NAME)));
        // Both marks go by the presence of the attribute; its value is not examined.
        if ((*it)->hasAttribute(ATTR_NAME_DEFAULT_VALUE)) out += "*";
        if ((*it)->hasAttribute(ATTR_NAME_CURRENT_VALUE)) out += "!";
    }
    return out + "]";
}

TEST_F(DiscoveryMask, TheCapabilityTreeShowsTheMaskAndEveryRowInKeyOrder) {
    write({{kMaskType, kEnabled}, {kControllerName, kTolvast}, {kStorageSystemName, kVoskarBox}});
    Common::shared_ptr<Core::Capability> tree = operation->getCapabilityPtr(root);
    // Plain pointers borrowed from the tree, valid only while the shared pointer above holds it.
    std::vector<const Core::Capability*> classes;
    for (auto it = tree->beginChild(); it != tree->endChild(); ++it) classes.push_back((*it).get());
    ASSERT_EQ(classes.size(), 3u);
    // The default stays with the disabled type while the current mark follows the write.
    EXPECT_EQ(render(*classes[0]),
              "ATTR_NAME_MASK_TYPE(ATTR_VALUE_CARDINALITY_SINGLE)[ATTR_VALUE_MASK_TYPE_DISABLED* "
              "ATTR_VALUE_MASK_TYPE_ENABLED!]");

    // Rows in key order (the KDX boxes' product identifications before the QV ones); a name that
    // several rows share stands once, where its last row puts it.
    const std::string prefix = "ATTR_VALUE_STORAGE_SYSTEM_NAME_";
    // Built with single blanks as render does. VOSKAR alone carries the ! because it is the one
    // box the write named.
    std::string boxes;
    for (const char* name : {"HALVERN", "VIRNAX_JET", "FARLEN", "DESSOR", "HOLVANE_SAS_LFF", "HOLVANE_SAS_SFF",
                             "PARVISH_CL", "PARVISH_EL", "VOSKAR!", "WESKIL"})
        boxes += (boxes.empty() ? "" : " ") + prefix + name;
    EXPECT_EQ(render(*classes[1]), "ATTR_NAME_STORAGE_SYSTEM_NAME(ATTR_VALUE_CARDINALITY_MULTIPLE)[" + boxes + "]");

    // The instances match the 35 distinct names in the model tables, and only Tolvast, the one
    // controller written, is current. The full rendering is printed if that count is off, to show
    // which names are marked.
    int instances = 0, current = 0;
    for (auto it = classes[2]->beginChild(); it != classes[2]->endChild(); ++it, ++instances)
        if ((*it)->hasAttribute(Interface::KELMMod::Capability::ATTR_NAME_CURRENT_VALUE)) ++current;
    EXPECT_EQ(instances, 35);
    EXPECT_EQ(current, 1) << render(*classes[2]);
}

}  // namespace
