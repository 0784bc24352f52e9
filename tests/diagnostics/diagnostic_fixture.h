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
