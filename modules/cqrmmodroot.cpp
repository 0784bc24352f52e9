/*
 * Keeps one shared device-tree root in a static pointer, builds it in fixed order on the first
 * request and re-reads it through Rescan.
 */
#include "modules/cqrmmodroot.h"

#include "modules/internal/fresh_reads.h"
#include "modules/qrmcommon.h"
#include "schema/devicefactory.h"
#include "storage/defaultreenumeratepredicate.h"

Common::shared_ptr<Core::Device> CQRMModRoot::sm_pModroot;

Common::shared_ptr<Core::Device> CQRMModRoot::pModRoot(bool noRescan) {
    if (sm_pModroot.get() != 0) return sm_pModroot;
    QRMCommon::RegisterOperations();
    Core::DeviceFactory factory;
    // Stored before the rescan, because Rescan works on the static pointer and returns at once
    // while it is empty.
    sm_pModroot = factory.pRoot();
    QRMCommon::MaskControllers(sm_pModroot);
    QRMCommon::EnableCacheMod(sm_pModroot);
    if (!noRescan) {
        Interface::StorageMod::DefaultReenumeratePredicate predicate(sm_pModroot);
        Rescan(predicate);
    }
    return sm_pModroot;
}

Common::shared_ptr<Core::Device> CQRMModRoot::pExistingRoot() { return sm_pModroot; }

void CQRMModRoot::Release() { sm_pModroot = Common::shared_ptr<Core::Device>(); }

void CQRMModRoot::Rescan(const Core::Device::ReenumeratePredicate& predicate) {
    if (sm_pModroot.get() == 0) return;
    // Cleared before re-enumerating, so that what is recorded as fresh came from the hardware and
    // not from cached answers.
    QRMCommon::ClearCacheModCache(sm_pModroot);
    sm_pModroot->Reenumerate(predicate);
    FreshReads::record(sm_pModroot);
}
