/*
 * Begins or rolls back a transaction on one device handle, chosen by a single argument.
 * getCapabilityPtr publishes the choices that make sense at that moment, and visit maps the chosen
 * text to a library call. The number of open transactions is kept by the library, not here, so it
 * is asked for afresh each time.
 */
#include "modules/cachemod/writetransactionoptions.h"

#include "core/argumentproblem.h"
#include "core/kelmmod.h"
#include "modules/cachemod/cachemodcapabilities.h"
#include "modules/cachemod/cachemoddevice.h"
#include "modules/cachemod/cachemodfiltersteps.h"
#include "modules/cachemod/cachemodnames.h"
#include "io/transaction_entries.h"

namespace Operations {

namespace ACNames = Interface::CacheMod::ArrayController;
using namespace Interface::KELMMod::OperationReturn;

WriteTransactionOptions::WriteTransactionOptions() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteTransactionOptions::~WriteTransactionOptions() {}

Common::shared_ptr<Core::Filter> WriteTransactionOptions::pFilterImpl() const {
    return Core::makeFilter([](Core::Device& device) {
        using namespace CacheModFilterSteps;
        // The mod root is refused with false, since both library calls in visit need a device's
        // cache handle.
        return Core::firstReason([&] { return remoteReason(device); }, [&] { return kindReason(device, false); },
                                 [] { return moduleOffReason(); }, [&] { return notYetCachedReason(device); });
    });
}

Core::OperationReturn WriteTransactionOptions::visit(Core::Device& device) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // Returns before any library call, with the missing argument named in the result.
    if (!hasArgument(ACNames::ATTR_NAME_TRANSACTION_OPTION)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, ACNames::ATTR_NAME_TRANSACTION_OPTION,
                                             result);
        return result;
    }
    const Common::string option = getArgValue(ACNames::ATTR_NAME_TRANSACTION_OPTION);
    IMSTATUS status = 0;
    // Begin and rollback are the choices handled here; sending staged writes is
    // WriteSaveVirtualState's work.
    if (option == ACNames::ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION)
        status = InfoMgrBeginTransaction(cacheHandleOf(device));
    else if (option == ACNames::ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION)
        status = InfoMgrRollbackTransaction(cacheHandleOf(device));
    if (status != 0) result = Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    return result;
}

Common::shared_ptr<Core::Capability> WriteTransactionOptions::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> option = closedStringClass(ACNames::ATTR_NAME_TRANSACTION_OPTION);
    // Offered whatever the current depth, so an open transaction does not hide it.
    CapabilityPublisher::Publish(*option,
                                 instance(ACNames::ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION, false, false));
    // A rollback needs a transaction to roll back.
    uint32_t depth = 0;
    // Both conditions matter: a failed count is treated like no transaction. Depth 2 publishes
    // begin and rollback, depth 0 publishes begin alone.
    if (InfoMgrTransactionCount(cacheHandleOf(*device), &depth) == 0 && depth != 0)
        CapabilityPublisher::Publish(
            *option, instance(ACNames::ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION, false, false));
    CapabilityPublisher::Publish(*root, option);
    return root;
}

}  // namespace Operations
