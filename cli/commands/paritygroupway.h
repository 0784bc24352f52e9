// The way an expand or a shrink treats an array's parity groups, as the modifyparitygroups word
// chooses it among the ways the operation offers.
#pragma once

#include <string>

#include "cli/base/cliprinter.h"
#include "cli/model/cmfacade.h"

// The expand type the word asks for ("default" keeps the parity groups, "?" asks for the types);
// empty for a word that is none.
std::string expandTypeFor(const std::string& word);
// The shrink type the word asks for, likewise.
std::string shrinkTypeFor(const std::string& word);
// The class of the drives that the way, among the operation's ways for the array, takes; none once
// the ways offered were listed (for a query or a word that names no way), the way was refused as
// not offered, or it names no drives.
CapabilityPtr drivesOfParityGroupWay(const DevicePtr& array, const OperationPtr& operation, const char* argument,
                                     const std::string& way, const std::string& typed, CLIPrinter& printer);
