/*
 * Checks how operations get bound to device kinds through process-wide tables. A kind name is
 * first tied to an operation list, then creators declare which operations the kind may have, and
 * Core::Device::RegisterOperation puts a declared operation into the list. The test follows that
 * order and reads the lists back by name.
 */
#include <gtest/gtest.h>

#include "core/operationdeclarations.h"
#include "testtree.h"

using namespace TestTree;

namespace {

class NamedWrite : public ScriptedWrite {
public:
    NamedWrite() : ScriptedWrite("OPERATION_WRITE_REGISTRY_A") {}
};

class OtherWrite : public ScriptedWrite {
public:
    OtherWrite() : ScriptedWrite("OPERATION_WRITE_REGISTRY_B") {}
};

std::vector<std::string> names(const Core::OperationList& list) {
    std::vector<std::string> seen;
    for (Core::OperationList::const_iterator it = list.begin(); it != list.end(); ++it)
        seen.push_back((*it)->name().c_str());
    return seen;
}

// The declaration tables are process-wide; this test owns the kind names it uses.
TEST(OperationRegistry, OnlyDeclaredPairsOfKnownKindsAreBound) {
    clearRegistries();
    RegisterSchema("KIND_CONTROLLER", &Controller::operations());
    // The name keeps its first list: if this second call won, the controller operations expected
    // below would land in the array list.
    RegisterSchema("KIND_CONTROLLER", &Array::operations());
    RegisterSchema("KIND_ARRAY", &Array::operations());

    // Static, because their addresses go into tables that outlive the test body.
    static DeviceOperationCreator<NamedWrite> first, second;
    static DeviceOperationCreator<OtherWrite> other;
    RegisterOperation("KIND_CONTROLLER", &first);
    RegisterOperation("KIND_ARRAY", &second);
    RegisterOperation("KIND_CONTROLLER", &other);
    // RegisterOperation has already declared this pair, so declaring it again is expected to
    // return false.
    EXPECT_FALSE(RegisterSchemaOperationDependency("KIND_CONTROLLER", "OPERATION_WRITE_REGISTRY_A"));

    Core::Device::RegisterOperation("KIND_ARRAY", "OPERATION_WRITE_REGISTRY_B");  // not declared for arrays
    Core::Device::RegisterOperation("KIND_UNKNOWN", "OPERATION_WRITE_REGISTRY_A");
    Core::Device::RegisterOperation("KIND_CONTROLLER", "OPERATION_WRITE_REGISTRY_B");
    Core::Device::RegisterOperation("KIND_CONTROLLER", "OPERATION_WRITE_REGISTRY_A");
    Core::Device::RegisterOperation("KIND_ARRAY", "OPERATION_WRITE_REGISTRY_A");

    // Order follows the binding calls, B then A, not the declarations, A then B.
    EXPECT_EQ((std::vector<std::string>{"OPERATION_WRITE_REGISTRY_B", "OPERATION_WRITE_REGISTRY_A"}),
              names(Controller::operations()));
    EXPECT_EQ((std::vector<std::string>{"OPERATION_WRITE_REGISTRY_A"}), names(Array::operations()));
    EXPECT_TRUE((*Controller::operations().begin()).get() != (*Array::operations().begin()).get());

    // A kind name of 100 characters is expected to be turned down, so no operation can be declared
    // for it.
    const std::string tooLong(100, 'K');
    RegisterSchema(tooLong.c_str(), &Drive::operations());
    EXPECT_FALSE(RegisterSchemaOperationDependency(tooLong.c_str(), "OPERATION_WRITE_REGISTRY_A"));

    Controller device("1");
    Core::OperationRegistry& registry = device;
    EXPECT_EQ(2, [&] {
        int count = 0;
        for (Core::OperationIterator it = registry.beginRegisteredOperation(); it != registry.endRegisteredOperation();
             ++it)
            ++count;
        return count;
    }());
    clearRegistries();
}

}  // namespace
