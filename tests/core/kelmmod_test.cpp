/*
 * Checks the module's process-wide switches and event source registry before and after
 * initialization, its version numbers, and the text of its name constants.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/eventsourceregistry.h"
#include "core/kelmmod.h"

using namespace Interface::KELMMod;

namespace {

// The first checks hold only while nothing in the process has called InitializeModule, so no
// earlier test in the same program may do so.
TEST(KELMMod, SwitchesStayOffUntilStartUp) {
    EXPECT_FALSE(debugXMLFileEnabled());
    EXPECT_FALSE(profilingEnabled());
    _EVENT_SOURCE_CREATOR* record = nullptr;
    EXPECT_FALSE(getEventSourceCreator(EventSourceTreeDelta::EVENT_SOURCE_KELMMOD_TREE_DELTA, record));
    InitializeModule(true, false);
    EXPECT_TRUE(debugXMLFileEnabled());
    EXPECT_FALSE(profilingEnabled());
    ASSERT_TRUE(getEventSourceCreator(EventSourceTreeDelta::EVENT_SOURCE_KELMMOD_TREE_DELTA, record));
    // Initialization registers the source but creates no instance, so the reference count starts
    // at zero.
    EXPECT_TRUE(record->instance == nullptr);
    EXPECT_EQ(0, record->referenceCount);
}

TEST(KELMMod, VersionIsFiveZeroFortySix) {
    EXPECT_EQ(5, VersionMajor());
    EXPECT_EQ(0, VersionMinor());
    EXPECT_EQ(46, VersionBuild());
}

TEST(KELMMod, ConstantsAreTheirOwnNames) {
    EXPECT_STREQ("ATTR_NAME_TYPE", Device::ATTR_NAME_TYPE);
    // Compares the text, not the addresses: both namespaces declare the name, and attributes are
    // looked up by its text.
    EXPECT_STREQ(Device::ATTR_NAME_TYPE, Event::ATTR_NAME_TYPE);
    EXPECT_STREQ("ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT", Capability::ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT);
    EXPECT_STREQ("ATTR_VALUE_STATUS_COMMUNICATION_ERROR", OperationReturn::ATTR_VALUE_STATUS_COMMUNICATION_ERROR);
    EXPECT_STREQ("EVENT_SOURCE_KELMMOD_TREE_DELTA", EventSourceTreeDelta::EVENT_SOURCE_KELMMOD_TREE_DELTA);
    EXPECT_STREQ("ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE",
                 UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
}

}  // namespace
