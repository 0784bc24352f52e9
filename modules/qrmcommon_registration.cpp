#include "commands/commandmod.h"
#include "core/kelmmod.h"
#include "diagnostics/diagnosticmod.h"
#include "modules/cachemod/cachemod.h"
#include "modules/configmod.h"
#include "modules/operation_bindings.h"
#include "modules/presentationmod/presentationmod.h"
#include "modules/qrmcommon.h"
#include "storage/storagemod.h"

void QRMCommon::RegisterOperations() {
    static bool s_isInitialized = false;
    // Set first, so a call made while the modules start returns at once.
    if (s_isInitialized) return;
    s_isInitialized = true;

    // No tree dump, no profiling: the switches are fixed off.
    const bool enableProfiling = false;
    const bool enableDebugXMLFile = false;
    Interface::CacheMod::InitializeModule();
    Interface::CommandMod::InitializeModule(enableProfiling);
    Interface::KELMMod::InitializeModule(enableDebugXMLFile, enableProfiling);
    Interface::StorageMod::InitializeModule();
    Interface::ConfigMod::InitializeModule();
    Interface::PresentationMod::InitializeModule();
    Interface::DiagnosticMod::InitializeModule();
    Modules::BindOperations();
}
