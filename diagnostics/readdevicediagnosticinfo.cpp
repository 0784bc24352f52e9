/*
 * Marks the operation as performed on request and uses a static flag, set before the call, to
 * register the type proxies once per process.
 */
#include "diagnostics/readdevicediagnosticinfo.h"

#include "commands/type_proxy_registration.h"

namespace Operations {

ReadDeviceDiagnosticInfo::ReadDeviceDiagnosticInfo() : NamedOperation(TYPE_MODIFIER_ON_REQUEST) {
    static bool isMyTypeProxiesRegistered = false;
    if (!isMyTypeProxiesRegistered) {
        isMyTypeProxiesRegistered = true;
        registerTypeProxies();
    }
}

ReadDeviceDiagnosticInfo::~ReadDeviceDiagnosticInfo() {}

}  // namespace Operations
