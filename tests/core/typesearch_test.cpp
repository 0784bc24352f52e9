/*
 * Builds a small device tree and checks that type searches return the same devices, in the same
 * order, as a downward DeviceFinder. The answers depend on whether a Pass object is alive: within
 * one, an answer is kept and reused; without one, each query searches again. Adopting or removing
 * a device drops what a pass has kept, while a changed attribute does not. The later tests put the
 * same rules to arbitrary computed values, using counters to show when a computation really ran.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/devicefinder.h"
#include "core/typesearch.h"
#include "testtree.h"

using namespace TestTree;
namespace TypeSearch = Core::TypeSearch;

namespace {

std::vector<std::string> keysOf(const Core::DeviceList& devices) {
    std::vector<std::string> keys;
    for (Core::DeviceList::const_iterator it = devices.begin(); it != devices.end(); ++it)
        keys.push_back((*it)->getValueFor(KEY()).c_str());
    return keys;
}

// The reference answer: an ordinary finder matching on the type attribute, whose order the type
// search must reproduce.
std::vector<std::string> finderKeys(const DevicePtr& from, const char* type) {
    Core::DeviceFinder finder(from);
    finder.AddAttribute(Attribute(TYPE(), type));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    return keysOf(found);
}

class TypeSearchTest : public ::testing::Test {
protected:
    DevicePtr root{new Root()};
    DevicePtr controller{new Controller("c")}, first{new Array("a1")}, second{new Array("a2")};

    // The tree is root > c > (a1 > d1, d2), (a2 > d3), d4. The drive d4 hangs directly off the
    // controller and is received last, so a search in tree order yields d1, d2, d3, d4.
    void SetUp() override {
        root->receive(controller);
        controller->receive(first);
        controller->receive(second);
        first->receive(DevicePtr(new Drive("d1")));
        first->receive(DevicePtr(new Drive("d2")));
        second->receive(DevicePtr(new Drive("d3")));
        controller->receive(DevicePtr(new Drive("d4")));
    }
};

TEST_F(TypeSearchTest, AnswersAsTheDownwardFinderInAndOutsideAPass) {
    const char* const types[] = {DriveTag::type(), ArrayTag::type(), ControllerTag::type(), "NONE"};
    for (const DevicePtr& from : {root, controller, first, DevicePtr()}) {
        for (const char* type : types) {
            // A null device has nothing to search from, so the expected answer is an empty list
            // and the finder is not asked.
            const std::vector<std::string> expected = from.get() ? finderKeys(from, type) : std::vector<std::string>();
            for (int inPass = 0; inPass < 2; ++inPass) {
                // The pass lives for one round of this loop, so nothing kept here can reach the
                // next type or device.
                std::unique_ptr<TypeSearch::Pass> pass(inPass ? new TypeSearch::Pass() : nullptr);
                // Asked twice, so that a pass answers the second time from what it kept.
                for (int time = 0; time < 2; ++time) {
                    EXPECT_EQ(keysOf(TypeSearch::all(from, type)), expected) << type << " pass " << inPass;
                    Core::DeviceList unkept;
                    EXPECT_EQ(keysOf(TypeSearch::all(from, type, unkept)), expected);
                    EXPECT_EQ(TypeSearch::count(from, type), expected.size());
                    const DevicePtr found = TypeSearch::first(from, type);
                    EXPECT_EQ(found.get() ? std::string(found->getValueFor(KEY()).c_str()) : std::string(),
                              expected.empty() ? std::string() : expected.front());
                }
            }
        }
    }
}

TEST_F(TypeSearchTest, APassKeepsItsAnswersUntilAChildIsAdoptedOrRemoved) {
    TypeSearch::Pass pass;
    EXPECT_EQ(TypeSearch::count(controller, DriveTag::type()), 4u);
    // An attribute change is no change of the tree: the pass answers what it searched.
    DevicePtr renamed = *first->beginChild();
    // This renames d1's type, so a fresh search would count 3; the 4 below shows that the kept
    // answer was used.
    renamed->Receive(Attribute(TYPE(), "RENAMED"));
    EXPECT_EQ(TypeSearch::count(controller, DriveTag::type()), 4u);
    {
        // A pass opened inside another neither forgets nor ends the outer one.
        TypeSearch::Pass inner;
    }
    EXPECT_EQ(TypeSearch::count(controller, DriveTag::type()), 4u);

    second->receive(DevicePtr(new Drive("d5")));
    // The adoption dropped the kept answer, so the new search also notices that d1 was renamed.
    // The drive d5 follows d3 inside a2 and so precedes d4.
    EXPECT_EQ(keysOf(TypeSearch::all(controller, DriveTag::type())),
              (std::vector<std::string>{"d2", "d3", "d5", "d4"}));
    Core::DeviceIterator kept = first->beginChild();
    // The iterator starts at d1 and is stepped once, so d2 is the one removed.
    first->clear(*++kept);
    EXPECT_EQ(keysOf(TypeSearch::all(controller, DriveTag::type())), (std::vector<std::string>{"d3", "d5", "d4"}));
}

TEST_F(TypeSearchTest, WithoutAPassEveryCallSearchesAfresh) {
    {
        TypeSearch::Pass pass;
        EXPECT_EQ(TypeSearch::count(root, DriveTag::type()), 4u);
    }
    (*first->beginChild())->Receive(Attribute(TYPE(), "RENAMED"));
    // The count of 4 ended with its pass, so the search now misses the renamed d1.
    EXPECT_EQ(TypeSearch::count(root, DriveTag::type()), 3u);
    EXPECT_EQ(keysOf(TypeSearch::all(root, DriveTag::type())), (std::vector<std::string>{"d2", "d3", "d4"}));
}

TEST_F(TypeSearchTest, OtherAnswersAreComputedOncePerPassAndForgottenWhenTheTreeChanges) {
    int computed = 0;
    // The counter rises only when the inner lambda runs, so the number returned tells which
    // computation an answer came from.
    const auto ask = [&](const DevicePtr& device) {
        return TypeSearch::kept<int>(device.get(), "question", [&] { return ++computed; });
    };
    EXPECT_EQ(ask(controller), 1);
    EXPECT_EQ(ask(controller), 2);  // no pass: every call computes
    {
        TypeSearch::Pass pass;
        EXPECT_EQ(ask(controller), 3);
        EXPECT_EQ(ask(controller), 3);
        EXPECT_EQ(ask(first), 4);  // each device has its own answer
        // The question's name is part of what identifies an answer: this one neither returns nor
        // replaces the controller's 3.
        EXPECT_EQ(TypeSearch::kept<int>(controller.get(), "other question", [] { return 40; }), 40);
        EXPECT_EQ(ask(controller), 3);
        second->receive(DevicePtr(new Drive("d5")));
        // The counter stood at 4 after the array was asked, so the recomputation gives 5.
        EXPECT_EQ(ask(controller), 5);
        EXPECT_EQ(ask(controller), 5);
    }
    EXPECT_EQ(ask(controller), 6);
}

TEST_F(TypeSearchTest, AnAnswerComputedFromOtherKeptAnswersIsKept) {
    TypeSearch::Pass pass;
    int outer = 0;
    const auto nested = [&] {
        // Computing the outer answer stores the inner one midway. The outer must still be kept
        // afterwards: 7 + 1 = 8 both times, with one outer run.
        return TypeSearch::kept<int>(first.get(), "outer", [&] {
            ++outer;
            return TypeSearch::kept<int>(second.get(), "inner", [] { return 7; }) + 1;
        });
    };
    EXPECT_EQ(nested(), 8);
    EXPECT_EQ(nested(), 8);
    EXPECT_EQ(outer, 1);
}

}  // namespace
