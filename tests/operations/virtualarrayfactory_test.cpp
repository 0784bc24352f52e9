// The factory's cache of array models: one model per array device object until disposed.
#include <gtest/gtest.h>

#include "operations/transformation/virtualarrayfactory.h"
#include "tests/operations/array_model_tree.h"

namespace {

using namespace ArrayModelTesting;
using Operations::VirtualArray;
using Operations::VirtualArrayFactory;
typedef Common::shared_ptr<VirtualArray> ModelPtr;

class ModelCache : public ::testing::Test {
protected:
    ModelCache() {
        tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
        first = tree.array;
        drive = tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
        second = tree.addArray(drives({3, 4}), drives({}), 100000, 2048);
    }
    ~ModelCache() override {
        // Every model the tests took leaves the process-wide cache.
        for (ModelPtr* model : {&a, &b, &c})
            if (model->get() != 0) factory.dispose(*model);
    }

    ArrayTree tree;
    DevicePtr first, second, drive;
    VirtualArrayFactory factory;
    ModelPtr a, b, c;
};

TEST_F(ModelCache, HandsOutTheCachedModelUntilDisposed) {
    a = factory.getVirtualArray(first);
    a->Extend(0, 8160);
    publish(*drive, LD::ATTR_NAME_USEABLE_BLOCKS, 2000u);
    b = factory.getVirtualArray(first);
    EXPECT_EQ(a.get(), b.get());
    // The cached model keeps what the transformation did.
    EXPECT_EQ(8160u, b->logicalDrives().begin()->useableBlocks());

    factory.dispose(a);
    c = factory.getVirtualArray(first);
    EXPECT_NE(a.get(), c.get());
    // A fresh model reads the device as it is now.
    EXPECT_EQ(2000u, c->logicalDrives().begin()->useableBlocks());
    EXPECT_FALSE(c->logicalDrives().begin()->wasModified());
}

TEST_F(ModelCache, DisposingOneArrayKeepsTheOthers) {
    a = factory.getVirtualArray(first);
    b = factory.getVirtualArray(second);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(text(a->signature()), text(b->signature()));
    factory.dispose(a);
    c = factory.getVirtualArray(second);
    EXPECT_EQ(b.get(), c.get());
}

TEST_F(ModelCache, DisposingAModelNoLongerCachedChangesNothing) {
    a = factory.getVirtualArray(first);
    b = factory.getVirtualArray(second);
    factory.dispose(a);
    factory.dispose(a);
    EXPECT_EQ(b.get(), factory.getVirtualArray(second).get());
    // The disposer's pointer still holds its model.
    EXPECT_TRUE(a->hasValidDevicePtr());
    EXPECT_EQ(first.get(), a->device().get());
}

TEST_F(ModelCache, TheKeyIsTheDeviceObjectsAddress) {
    a = factory.getVirtualArray(first);
    EXPECT_EQ(text(Conversion::toString(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(first.get())))),
              text(a->signature()));
}

}  // namespace
