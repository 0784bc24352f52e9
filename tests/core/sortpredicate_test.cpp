/*
 * Checks how Core::SortPredicate orders devices by one attribute, depending on the type its text
 * is read as. Small helpers build a drive with an optional number and compare a single pair. The
 * last test hands the predicate to Common::sort over a whole list.
 */
#include <gtest/gtest.h>

#include "common/ctlalgorithm.h"
#include "core/sortpredicate.h"
#include "testtree.h"

using namespace TestTree;

namespace {

DevicePtr drive(const char* key, const char* number) {
    DevicePtr device(new Drive(key));
    // A null number leaves the attribute off the device, which gives the missing-value cases
    // below.
    if (number != nullptr) device->Receive(Attribute("ATTR_NAME_DRIVE_NUMBER", number));
    return device;
}

template <class T>
bool before(DevicePtr a, DevicePtr b, typename Core::SortPredicate<T>::EnComparison direction) {
    return Core::SortPredicate<T>("ATTR_NAME_DRIVE_NUMBER", direction)(a, b);
}

TEST(SortPredicate, NumbersAndTextsOrderDifferently) {
    const DevicePtr two = drive("a", "2"), ten = drive("b", "10");
    EXPECT_TRUE(before<unsigned int>(two, ten, Core::SortPredicate<unsigned int>::ASCENDING));
    // As text "10" comes before "2", because '1' sorts before '2'; as numbers the order is
    // reversed.
    EXPECT_TRUE(before<Common::string>(ten, two, Core::SortPredicate<Common::string>::ASCENDING));
    EXPECT_TRUE(before<unsigned long long>(ten, two, Core::SortPredicate<unsigned long long>::DESCENDING));
    // A direction of 2 is expected to sort like DESCENDING, 10 ahead of 2.
    EXPECT_TRUE(before<unsigned int>(ten, two, static_cast<Core::SortPredicate<unsigned int>::EnComparison>(2)));
}

TEST(SortPredicate, LooseTextsReadAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool aFirst;
    };
    // A missing number counts as 0, "12ab" as 12 and "  7" as 7; with equal numbers neither device
    // comes first.
    const Case cases[] = {
        {nullptr, "1", true}, {"12ab", "13", true}, {"  7", "8", true}, {"5", "5", false}, {nullptr, nullptr, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.aFirst,
                  before<unsigned int>(drive("a", c.a), drive("b", c.b), Core::SortPredicate<unsigned int>::ASCENDING));
        // The swapped pair matters where a comes first; the tie rows hold equal values, so the
        // check above covers both directions.
        EXPECT_FALSE(
            before<unsigned int>(drive("b", c.b), drive("a", c.a), Core::SortPredicate<unsigned int>::ASCENDING) &&
            c.aFirst);
    }
    EXPECT_TRUE(
        before<Common::string>(drive("a", nullptr), drive("b", "0"), Core::SortPredicate<Common::string>::ASCENDING));
}

TEST(SortPredicate, SortsAListOfDevices) {
    Core::DeviceList list;
    list.push_back(drive("a", "3"));
    list.push_back(drive("b", "1"));
    list.push_back(drive("c", "2"));
    Common::sort(
        list.begin(), list.end(),
        Core::SortPredicate<unsigned int>("ATTR_NAME_DRIVE_NUMBER", Core::SortPredicate<unsigned int>::DESCENDING));
    EXPECT_EQ((std::vector<std::string>{"PD:a", "PD:c", "PD:b"}), idsOf(list));
}

}  // namespace
