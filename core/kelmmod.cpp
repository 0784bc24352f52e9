/*
 * Keeps the module's two switches in file-local variables, both off until SetSwitches stores the
 * start-up values, and reports the version as three separate numbers that read together as 5.0.46.
 */
#include "core/kelmmod.h"

#include "core/kelmmodswitches.h"

namespace Interface {
namespace KELMMod {

namespace {
bool m_enableDebugXMLFile = false;
bool m_enableProfiling = false;
}  // namespace

void SetSwitches(const bool& debugXMLFile, const bool& profiling) {
    m_enableDebugXMLFile = debugXMLFile;
    m_enableProfiling = profiling;
}

bool debugXMLFileEnabled() { return m_enableDebugXMLFile; }
bool profilingEnabled() { return m_enableProfiling; }

unsigned char VersionMajor() { return 5; }
unsigned char VersionMinor() { return 0; }
unsigned char VersionBuild() { return 46; }

}  // namespace KELMMod
}  // namespace Interface
