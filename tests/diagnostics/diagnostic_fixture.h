// What the diagnostic tests share: the structure table filled once, a root to hang a report on,
// and the readers' operation.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "commands/commandmod.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "schema/modroot.h"
#include "tests/diagnostics/report_dump.h"
#include "tests/diagnostics/scripted_devices.h"

class DiagnosticTest : public ::testing::Test {
protected:
    void SetUp() override { Interface::CommandMod::InitializeModule(false); }

    // A report root of no device, for the readers to fill.
    static DiagnosticTree::NodePtr emptyRoot() {
        return DiagnosticTree::makeNode("ATTR_NAME_DIAGNOSTIC_DATA", DiagnosticTree::ValueMap());
    }

    Core::OperationReturn perform(Schema::DevicePtr device) {
        return device->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadDeviceDiagnosticInfo()));
    }

    Operations::ReadDeviceDiagnosticInfo operation;
    DeviceScript script;
    Schema::ModRoot root;
    Schema::DevicePtr rootPtr = root.getDevicePtr();
};

inline std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

// The member of that name in the first structure under the report's root.
inline DiagnosticTree::NodePtr sectionMember(const DiagnosticTree::NodePtr& reportRoot, const char* name) {
    return DiagnosticTree::findComposite(*reportRoot->beginChild(), name);
}
// A node's own line of the dump, without what hangs below it.
inline std::string ownLine(const DiagnosticTree::NodePtr& node) {
    const std::string dump = dumpReport(*node, false);
    return dump.substr(0, dump.find('\n'));
}
