// The core module: its two start-up switches, its version and its vocabulary.
#pragma once

#include "core/kelmmodnames.h"

namespace Interface {
namespace KELMMod {

void InitializeModule(const bool& debugXMLFile, const bool& profiling);
bool debugXMLFileEnabled();
bool profilingEnabled();

unsigned char VersionMajor();
unsigned char VersionMinor();
unsigned char VersionBuild();

}  // namespace KELMMod
}  // namespace Interface
