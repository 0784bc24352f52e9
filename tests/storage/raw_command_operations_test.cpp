// The operations that run a caller's ready-made BMIC or SCSI command: which devices they are
// offered on, and the arguments they refuse before anything is sent.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "core/kelmmod.h"
#include "schema/hostbusadapter.h"
#include "schema/logicaldrive.h"
#include "storage/raw_command_operations.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;
using Operation = Common::shared_ptr<Core::DeviceOperation>;

// Takes the common AttributeSource so that filter verdicts and operation results can be read
// alike; "(none)" marks an attribute that is absent.
std::string valueOf(const Core::AttributeSource& source, const char* name) {
    return source.hasAttribute(name) ? text(source.getValueFor(name)) : "(none)";
}

// Whether the operation is offered on the device, or the reason it is not.
std::string offered(const Operation& operation, const DevicePtr& device) {
    const Core::FilterReturn verdict = operation->pFilter()->apply(device);
    return verdict ? "offered" : valueOf(verdict, "ATTR_NAME_UNAVAILABLE_REASON");
}

DevicePtr logicalDrive() { return DevicePtr(new Schema::LogicalDrive(0, nullptr, false, Common::string())); }

// Covers the three combinations: the adapter takes SCSI commands only, the array BMIC commands
// only, and the logical drive both. An empty device must be refused with a reason too, so the
// filter cannot count on having a device.
TEST(RawCommandOperations, AreOfferedOnTheDevicesThatTakeTheirCommands) {
    Operation bmic(new Operations::ReadBMICCommand()), scsi(new Operations::ReadSCSICommand());
    DevicePtr adapter(new Schema::HostBusAdapter(nullptr));
    EXPECT_EQ(offered(bmic, adapter), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_BMIC_DEVICE");
    EXPECT_EQ(offered(scsi, adapter), "offered");
    EXPECT_EQ(offered(bmic, array(1)), "offered") << "through the forwarder to its controller";
    EXPECT_EQ(offered(scsi, array(1)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SCSI_DEVICE");
    EXPECT_EQ(offered(bmic, logicalDrive()), "offered");
    EXPECT_EQ(offered(scsi, logicalDrive()), "offered");
    EXPECT_EQ(offered(bmic, controller("AC:KDXC00090")), "offered");
    EXPECT_EQ(offered(scsi, DevicePtr()), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SCSI_DEVICE");
}

TEST(RawCommandOperations, TheSCSIWriteIsAWriteAndTheReadsAreReadsPerformedOnlyOnRequest) {
    Operations::ReadBMICCommand bmic;
    Operations::ReadSCSICommand read;
    Operations::WriteSCSICommand write;
    EXPECT_EQ(text(bmic.name()), "OPERATION_READ_BMIC_COMMAND");
    EXPECT_EQ(text(read.name()), "OPERATION_READ_SCSI_COMMAND");
    EXPECT_EQ(text(write.name()), "OPERATION_WRITE_SCSI_COMMAND");
    EXPECT_EQ(bmic.eType(), Core::DeviceOperation::TYPE_READ);
    EXPECT_EQ(read.eType(), Core::DeviceOperation::TYPE_READ);
    EXPECT_EQ(write.eType(), Core::DeviceOperation::TYPE_WRITE);
    EXPECT_EQ(bmic.typeModifier(), Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST);
    EXPECT_EQ(read.typeModifier(), Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST);
}

// An argument the operation must refuse, and the status it answers.
struct ArgumentCase {
    const char* what;
    bool present;
    // A function and not a value, so that the argument is built when the test runs. It is null in
    // the case without an argument, where present is false and nothing calls it; the others are
    // lambdas without captures, as only those convert to a plain function pointer.
    Core::AttributeValue (*value)();
    const char* status;
};

// GoogleTest finds this by argument-dependent lookup and prints the description; otherwise it
// would dump the bytes of the structure.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.what; }

// Lives at namespace scope so that lambdas without captures can name it and the pointers put into
// arguments stay valid while the tests run. The tests use it for its type alone.
SenseControllerCommand<IdentifyControllerTrait> s_identify(0, 0);

// The last two cases each miss a usable argument by one point: a BmicCommand pointer that is null,
// and a real command whose pointer is held under its derived type. The latter shows that the held
// type must match exactly and that being derived from BmicCommand is not enough; a caller has to
// cast to the base first, as the SCSI test below does.
const ArgumentCase kArgumentCases[] = {
    {"no argument", false, nullptr, "ATTR_VALUE_STATUS_ARGUMENT_MISSING"},
    {"a text", true, [] { return Core::AttributeValue("0x11"); }, "ATTR_VALUE_STATUS_ARGUMENT_INVALID"},
    {"a number", true, [] { return Core::AttributeValue(17u); }, "ATTR_VALUE_STATUS_ARGUMENT_INVALID"},
    {"a null command", true, [] { return Core::AttributeValue(static_cast<BmicCommand*>(nullptr)); },
     "ATTR_VALUE_STATUS_ARGUMENT_INVALID"},
    {"a command held as its own type", true, [] { return Core::AttributeValue(&s_identify); },
     "ATTR_VALUE_STATUS_ARGUMENT_INVALID"},
};

class RawBmicArguments : public ::testing::TestWithParam<ArgumentCase> {};

// The controller has no library handle: a command that went out would fail, not answer these.
TEST_P(RawBmicArguments, AreRefusedWithTheArgumentsName) {
    const ArgumentCase& c = GetParam();
    Operation operation(new Operations::ReadBMICCommand());
    // Without this check the first case would call a null function pointer. Leaving the argument
    // unset is also what makes it missing rather than invalid.
    if (c.present)
        operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                               Core::Attribute("ATTR_NAME_BMIC_COMMAND", c.value())));
    const Core::OperationReturn result = controller("AC:KDXC00091")->perform(operation);
    EXPECT_EQ(valueOf(result, "ATTR_NAME_STATUS"), c.status);
    EXPECT_EQ(valueOf(result, "ATTR_NAME_ARGUMENT_NAME"), "ATTR_NAME_BMIC_COMMAND");
}

INSTANTIATE_TEST_SUITE_P(Values, RawBmicArguments, ::testing::ValuesIn(kArgumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::to_string(info.index); });

TEST(RawScsiArguments, AMissingOrUnusableCommandIsRefused) {
    for (bool write : {false, true}) {
        // The cast gives the conditional expression a common type, since pointers to two different
        // operation classes do not convert to each other.
        Operation missing(write ? static_cast<Core::DeviceOperation*>(new Operations::WriteSCSICommand())
                                : new Operations::ReadSCSICommand());
        Core::OperationReturn result = logicalDrive()->perform(missing);
        EXPECT_EQ(valueOf(result, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_ARGUMENT_MISSING");
        EXPECT_EQ(valueOf(result, "ATTR_NAME_ARGUMENT_NAME"), "ATTR_NAME_SCSI_COMMAND");

        Operation wrong(write ? static_cast<Core::DeviceOperation*>(new Operations::WriteSCSICommand())
                              : new Operations::ReadSCSICommand());
        // A BMIC command is not a SCSI command.
        wrong->SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET,
            Core::Attribute("ATTR_NAME_SCSI_COMMAND", Core::AttributeValue(static_cast<BmicCommand*>(&s_identify)))));
        result = logicalDrive()->perform(wrong);
        EXPECT_EQ(valueOf(result, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_ARGUMENT_INVALID");
    }
}

// The filter reports an array as no SCSI device, yet perform answers success here, even with a
// null command. Success therefore does not prove that a command went out; a caller who needs to
// know has to ask the filter first.
TEST(RawScsiArguments, ADeviceWithoutTheInterfaceIsSentNothingAndSucceeds) {
    Operation operation(new Operations::ReadSCSICommand());
    operation->SetArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::ACTION_SET,
        Core::Attribute("ATTR_NAME_SCSI_COMMAND", Core::AttributeValue(static_cast<ScsiCommand*>(nullptr)))));
    EXPECT_EQ(valueOf(array(2)->perform(operation), "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_SUCCESS");
}

}  // namespace
