/*
 * Walks a device tree depth first and sends it to the output stream piece by piece as XML-like
 * text. Each device opens an element named by its type, writes its attributes, operations,
 * unavailable operations and associations, then recurses into its children before closing, so the
 * nesting of the elements mirrors the tree. Capability trees under an operation are written by a
 * second, similar recursion.
 */
#include "core/visitordebugxml.h"

#include "core/device.h"
#include "core/deviceassociation.h"
#include "core/deviceoperation.h"
#include "core/kelmmod.h"

using namespace Interface::KELMMod;

VisitorDebugXML::VisitorDebugXML(Common::shared_ptr<Common::OutputStream> stream) : m_stream(stream) {}

VisitorDebugXML::~VisitorDebugXML() {}

void VisitorDebugXML::write(const Common::string& text) { m_stream->Accept(text.c_str(), text.size()); }

// Escapes in one pass over the input, so the ampersand of an entity just added is not escaped
// again. A greater-than sign or an apostrophe passes through as it is, since the value sits in
// double quotes.
void VisitorDebugXML::writeQuoted(const Common::string& text) {
    Common::string escaped;
    for (unsigned int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            escaped += "&lt;";
        else if (c == '&')
            escaped += "&amp;";
        else if (c == '"')
            escaped += "&quot;";
        else
            escaped += Common::string(&text.c_str()[i], 1);
    }
    write("\"");
    write(escaped);
    write("\"");
}

// Overrides the base visit without its dispatch through performImpl, so devices of different kinds
// share this one layout.
Core::OperationReturn VisitorDebugXML::visit(Core::Device& device) {
    const Common::string type = device.getValueFor(Device::ATTR_NAME_TYPE);
    write("<" + type + ">");
    for (Core::AttributeSource::const_iterator it = device.beginAttribute(); it != device.endAttribute(); ++it) {
        write("<Attribute " + (*it).first + "=");
        writeQuoted(Common::string((*it).second));
        write(" />");
    }
    Common::shared_ptr<Core::Device> self = device.getDevicePtr();
    for (Core::OperationIterator it = device.beginOperation(); it != device.endOperation(); ++it) {
        write("<Operation Name=");
        writeQuoted((*it)->name());
        write(">");
        Common::shared_ptr<Core::Capability> tree = (*it)->getCapabilityPtr(self);
        // A null tree or one without children leaves the Operation element empty; the root
        // capability is written just when it has something below it.
        if (tree.get() != 0 && tree->beginChild() != tree->endChild()) visit(*tree);
        write("</Operation>");
    }
    for (Core::ReasonIterator it = device.beginUnavailableOperationReason();
         it != device.endUnavailableOperationReason(); ++it) {
        write("<UnavailableOperation ");
        for (Core::AttributeSource::const_iterator a = (*it)->beginAttribute(); a != (*it)->endAttribute(); ++a) {
            write(" " + (*a).first + "=");
            writeQuoted(Common::string((*a).second));
        }
        write("/>");
    }
    for (Core::AssociationIterator it = device.beginAssociation(); it != device.endAssociation(); ++it) {
        write("<Association name=");
        writeQuoted((*it)->name());
        write(">");
        for (Core::DeviceIterator d = (*it)->beginDevice(); d != (*it)->endDevice(); ++d) {
            // Members are named by unique ID instead of being visited: a visit would repeat their
            // whole subtrees here, and could recurse without end where associations point back at
            // each other.
            write(Common::string("<device ") + Device::ATTR_NAME_UNIQUE_ID + "=");
            writeQuoted((*d)->getValueFor(Device::ATTR_NAME_UNIQUE_ID));
            write(" />");
        }
        write("</Association>");
    }
    for (Core::DeviceIterator it = device.beginChild(); it != device.endChild(); ++it) visit(**it);
    write("</" + type + ">");
    return Core::OperationReturn(OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

// Unlike a device, a capability carries its attributes inside the opening tag, which is therefore
// closed after the loop.
void VisitorDebugXML::visit(const Core::Capability& node) {
    const Common::string type = node.type();
    write("<" + type);
    for (Core::AttributeSource::const_iterator it = node.beginAttribute(); it != node.endAttribute(); ++it) {
        write(" " + (*it).first + "=");
        writeQuoted(Common::string((*it).second));
    }
    write(">");
    for (Core::Capability::const_iterator it = node.beginChild(); it != node.endChild(); ++it) visit(**it);
    write("</" + type + ">");
}
