/*
 * Runs DeviceFinder over a tree of five devices and checks which ones it returns. The fixture
 * builds root MR:0 with controllers AC:1 and AC:2, and AC:1 holds array A:a, which holds drive
 * PD:d. A test gives a finder its start device, adds criteria, then searches down or up for either
 * the first match or a list of all matches. Results are compared by id and in order, so the order
 * in which the fixture attaches devices is part of what is expected.
 */
#include <gtest/gtest.h>

#include "core/devicefinder.h"
#include "testtree.h"

using namespace TestTree;
using Core::DeviceFinder;

namespace {

// Counts through a pointer because applyImpl is const and the finder holds the filter only as a
// base pointer. The counter must outlive the filter.
class CountingFilter : public Core::Filter {
public:
    explicit CountingFilter(int* calls, bool pass) : m_calls(calls), m_pass(pass) {}

protected:
    Core::FilterReturn applyImpl(DevicePtr) const override {
        ++*m_calls;
        return m_pass ? Core::FilterReturn() : Core::FilterReturn("NO");
    }

private:
    int* m_calls;
    bool m_pass;
};

class FinderTest : public ::testing::Test {
protected:
    DevicePtr root{new Root()};
    DevicePtr ac1{new Controller("1")}, ac2{new Controller("2")}, array{new Array("a")}, drive{new Drive("d")};

    void SetUp() override {
        root->receive(ac1);
        root->receive(ac2);
        ac1->receive(array);
        array->receive(drive);
        // Stored as a number, so that a text criterion "5" has to match by conversion. Only AC:2
        // has a SLOT.
        ac2->Receive(Attribute("SLOT", AttributeValue(5u)));
        // Present but empty, and on AC:1 alone, to tell an empty value from an absent attribute.
        ac1->Receive(Attribute("EMPTY", ""));
    }
};

// A device comes before its children and a whole branch before the next sibling, hence A:a and
// PD:d are listed ahead of AC:2.
TEST_F(FinderTest, WithoutCriteriaEverythingMatchesInPreOrder) {
    DeviceFinder finder(root);
    EXPECT_TRUE(finder.find(DeviceFinder::DOWN).get() == root.get());
    Core::DeviceList found;
    finder.find(found, DeviceFinder::DOWN);
    EXPECT_EQ((std::vector<std::string>{"MR:0", "AC:1", "A:a", "PD:d", "AC:2"}), idsOf(found));
}

TEST_F(FinderTest, AttributeTextsSelectDownAndUp) {
    DeviceFinder controllers(root);
    controllers.AddAttribute(Attribute(TYPE(), ControllerTag::type()));
    Core::DeviceList found;
    // The list already holds the drive, which shows that find appends to what it is given and does
    // not clear it first.
    found.push_back(drive);
    controllers.find(found, DeviceFinder::DOWN);
    EXPECT_EQ((std::vector<std::string>{"PD:d", "AC:1", "AC:2"}), idsOf(found));

    DeviceFinder up(drive);
    up.Add(Attribute(TYPE(), Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT));
    EXPECT_TRUE(up.find(DeviceFinder::UP).get() == root.get());
    Core::DeviceList chain;
    // The chain upwards starts with the start device itself and ends at the root.
    DeviceFinder(drive).find(chain, DeviceFinder::UP);
    EXPECT_EQ((std::vector<std::string>{"PD:d", "A:a", "AC:1", "MR:0"}), idsOf(chain));

    DeviceFinder bySlot(root);
    // Two criteria with the same name are not both required: no device has SLOT 7, yet AC:2 with
    // SLOT 5 is still found.
    bySlot.Add(Attribute("SLOT", "7"));
    bySlot.Add(Attribute("SLOT", "5"));
    EXPECT_TRUE(bySlot.find(DeviceFinder::DOWN).get() == ac2.get());
}

// A criterion is compared by its text form up to its first NUL, with the device's whole text form.
TEST_F(FinderTest, CriteriaCompareTextForms) {
    // The length is given so that the NUL and the x become part of the value. The drive's label is
    // three bytes long, the array's only one.
    drive->Receive(Attribute("LABEL", AttributeValue(Common::string("d\0x", 3))));
    array->Receive(Attribute("LABEL", "d"));
    struct Case {
        const char* name;
        AttributeValue criterion;
        std::vector<std::string> found;
    };
    // The number 5 and the text "5\0x" both come down to "5" and find AC:2, while "05" is a
    // different text although the number is equal. Likewise "d\0x" is cut to "d" and finds the
    // array, but not the drive that holds exactly those three bytes.
    const Case cases[] = {
        {"SLOT", AttributeValue(5u), {"AC:2"}},
        {"SLOT", AttributeValue(Common::string("5\0x", 3)), {"AC:2"}},
        {"SLOT", AttributeValue("05"), {}},
        {"LABEL", AttributeValue("d"), {"A:a"}},
        {"LABEL", AttributeValue(Common::string("d\0x", 3)), {"A:a"}},
        {"LABEL", AttributeValue("d\0y"), {"A:a"}},
        {"LABEL", AttributeValue(""), {}},
    };
    for (const Case& c : cases) {
        DeviceFinder finder(root);
        finder.Add(Attribute(c.name, c.criterion));
        Core::DeviceList found;
        finder.find(found, DeviceFinder::DOWN);
        EXPECT_EQ(c.found, idsOf(found)) << c.name << " " << Common::string(c.criterion).c_str();
        // The drive has no SLOT, and its LABEL is compared in full, so no criterion cut at a NUL
        // can equal it.
        EXPECT_FALSE(finder.isMatchFound(drive));
    }
}

// The other four devices lack EMPTY. If absence were read as empty text, they would be found too.
TEST_F(FinderTest, AnAbsentAttributeNeverMatches) {
    DeviceFinder empty(root);
    empty.Add(Attribute("EMPTY", ""));
    Core::DeviceList found;
    empty.find(found, DeviceFinder::DOWN);
    EXPECT_EQ((std::vector<std::string>{"AC:1"}), idsOf(found));
}

TEST_F(FinderTest, FiltersAreAskedOnlyAfterAttributesMatch) {
    int calls = 0;
    DeviceFinder finder(root);
    finder.Add(Attribute(TYPE(), ArrayTag::type()));
    finder.AddFilter(Common::shared_ptr<Core::Filter>(new CountingFilter(&calls, true)));
    EXPECT_TRUE(finder.find(DeviceFinder::DOWN).get() == array.get());
    // Five devices are visited, but only the array passes the type criterion, so the filter is
    // asked once.
    EXPECT_EQ(1, calls);

    // Without attribute criteria each device reaches the filter, and a refusal there is enough to
    // exclude it.
    DeviceFinder refusing(root);
    refusing.AddFilter(Common::shared_ptr<Core::Filter>(new CountingFilter(&calls, false)));
    EXPECT_TRUE(refusing.find(DeviceFinder::DOWN).get() == nullptr);
}

TEST_F(FinderTest, OperationsAndAssociationsAreRequired) {
    DeviceFinder withOperation(root);
    withOperation.AddOperation("OPERATION_X");
    EXPECT_TRUE(withOperation.find(DeviceFinder::DOWN).get() == nullptr);

    Common::shared_ptr<Core::DeviceAssociation> link(new Core::DeviceAssociation("ASSOCIATION_X"));
    link->receive(drive);
    ac2->receive(link);
    DeviceFinder withAssociation(root);
    withAssociation.AddAssociation("ASSOCIATION_X");
    // The match is the device that holds the association, not the one it links to: PD:d comes
    // earlier in the search order and is passed over.
    EXPECT_TRUE(withAssociation.find(DeviceFinder::DOWN).get() == ac2.get());
}

TEST_F(FinderTest, OtherDirectionsTestOnlyTheStart) {
    DeviceFinder finder(root);
    finder.Add(Attribute(TYPE(), ControllerTag::type()));
    // The root is no controller and the two controllers below it are not searched, so nothing is
    // found.
    EXPECT_TRUE(finder.find(static_cast<DeviceFinder::EnDirection>(0)).get() == nullptr);
    DeviceFinder self(ac1);
    EXPECT_TRUE(self.find(static_cast<DeviceFinder::EnDirection>(5)).get() == ac1.get());
}

}  // namespace
