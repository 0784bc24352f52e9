#include "schema/devicefactory.h"

#include "schema/modroot.h"

namespace Core {

namespace {

// Owns the process-wide root; the root's own pointer never deletes it, so
// it is deleted here at exit.
struct RootHolder {
    Common::shared_ptr<Device> root;
    Device* owned;
    RootHolder() : owned(0) {}
    ~RootHolder() {
        root = Common::shared_ptr<Device>();
        delete owned;
    }
};

}  // namespace

Common::shared_ptr<Device> DeviceFactory::pRoot() const {
    static RootHolder s_pRoot;
    if (s_pRoot.root.get() == 0) {
        Schema::ModRoot* root = new Schema::ModRoot();
        s_pRoot.owned = root;
        s_pRoot.root = root->getDevicePtr();
        s_pRoot.root->Refresh();
    }
    return s_pRoot.root;
}

}  // namespace Core
