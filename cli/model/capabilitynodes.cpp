/*
 * Finds nodes in a capability tree and reads their texts and sizes, answering a missing node or
 * attribute with an empty result.
 */
#include "cli/model/capabilitynodes.h"

#include <cmath>

#include "core/capabilityfinder.h"
#include "text/guisizeconvert.h"
#include "text/keys.h"

std::string capabilityText(const CapabilityPtr& node, const std::string& name) {
    if (!node.get() || !node->hasAttribute(name.c_str())) return std::string();
    const Common::string value = node->getValueFor(name.c_str());
    return std::string(value.c_str(), value.size());
}

CapabilityPtr capabilityClassOf(const CapabilityPtr& root, const std::string& name) {
    if (!root.get()) return CapabilityPtr();
    Core::CapabilityFinder finder(root);
    // A class node holds the argument's name as the value of an attribute, so the search compares
    // that value.
    finder.Add(Core::Attribute(ATTR_NAME_ATTRIBUTE_NAME, name.c_str()));
    return finder.find();
}

bool isSizeRange(const CapabilityPtr& capabilityClass) {
    return capabilityText(capabilityClass, ATTR_NAME_INSTANCE_RANGE) == ATTR_VALUE_INSTANCE_RANGE_OPEN &&
           capabilityText(capabilityClass, ATTR_NAME_ATTRIBUTE_NAME) == ATTR_NAME_USEABLE_BLOCKS;
}

double wholeMegabytes(const std::string& blocks) {
    Conversion::SizeConvert::EnUnitType unit = Conversion::SizeConvert::UNIT_MB;
    // The fraction is dropped, never rounded up: 1023.9 MB becomes 1023, so the result does not
    // exceed the size given in blocks.
    return std::trunc(Conversion::SizeConvert::convertFromBlocks(Common::string(blocks.c_str()), unit,
                                                                 Conversion::SizeConvert::CONVERT_DEFAULT));
}
