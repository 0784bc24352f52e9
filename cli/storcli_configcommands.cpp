// The configuration commands until their executors come: each refuses plainly, so that no
// command that would change a configuration ends as a success having changed nothing.
#include "cli/clierror.h"
#include "cli/storcli.h"

namespace {

void refuse(const std::string& command) {
    CError::log("The " + command + " command is not supported by this version of the KDX CLI.", "", 1);
}

}  // namespace

void StorageCLI::ModifyNotYetSupported() { refuse("modify"); }
