// Reading the nodes of an operation's capability tree as the facade does.
#pragma once

#include <string>

#include "cli/model/cmfacade.h"

// The node's text of the attribute, empty when it has none (or there is no node).
std::string capabilityText(const CapabilityPtr& node, const std::string& name);
// The first direct child of the node that is the class of the argument, or empty.
CapabilityPtr capabilityClassOf(const CapabilityPtr& root, const std::string& name);
// A logical drive's size: an open range of blocks that the shell offers in whole MB.
bool isSizeRange(const CapabilityPtr& capabilityClass);
// A block count given as text in whole MB, cut toward zero.
double wholeMegabytes(const std::string& blocks);
