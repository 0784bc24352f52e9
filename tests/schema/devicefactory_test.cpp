// The process-wide root: created and refreshed once, then handed out again.
#include <gtest/gtest.h>

#include <string>

#include "core/deviceoperation.h"
#include "schema/devicefactory.h"
#include "schema/modroot.h"

namespace {

// Goes up by one with each visit of CountingRead. The test looks for 1 after the first pRoot() and
// still 1 after the second; a repeated refresh would show as 2.
int g_reads = 0;

// A read operation bound to the root kind: every refresh of the root runs it.
class CountingRead : public Core::DeviceOperation, public Schema::VisitorModRoot {
public:
    CountingRead() : Core::DeviceOperation(TYPE_MODIFIER_READ) {}
    Core::OperationReturn visit(Schema::ModRoot&) override {
        ++g_reads;
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
    using Core::DeviceOperation::visit;

protected:
    Common::string nameImpl() const override { return "OPERATION_READ_TEST_COUNT"; }
    EnOperationType eTypeImpl() const override { return TYPE_READ; }
};

TEST(DeviceFactory, OneRootRefreshedOnlyOnFirstUse) {
    // The read has to be in this list before the first pRoot() call, because that call is the one
    // that refreshes the root; added later, it would leave g_reads at 0.
    Core::OperationList& operations = *DeviceOperationRegistry<Schema::ModRoot>::DeviceOperationListPtr();
    operations.push_back(Common::shared_ptr<Core::DeviceOperation>(new CountingRead()));

    Core::DeviceFactory factory;
    Common::shared_ptr<Core::Device> first = factory.pRoot();
    ASSERT_NE(nullptr, first.get());
    EXPECT_NE(nullptr, dynamic_cast<Schema::ModRoot*>(first.get()));
    EXPECT_EQ(1, g_reads);

    // A separate temporary factory must hand out the same object, so the root does not belong to
    // one factory instance.
    Common::shared_ptr<Core::Device> second = Core::DeviceFactory().pRoot();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(1, g_reads);
    EXPECT_EQ(first.get(), first->getDevicePtr().get());
    EXPECT_EQ(0u, std::string(first->toString().c_str()).find("MR:"));
    operations.clear();
}

}  // namespace
