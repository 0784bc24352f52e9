// Core::VisitorDebugXML: a device subtree written as XML-like text.
#pragma once

#include "common/ctlsharedptr.h"
#include "common/outputstream.h"
#include "core/capability.h"
#include "core/visitordevice.h"

// Writes a device subtree as one run of XML-like text: attributes, offered
// operations with their capability trees, unavailable operations,
// associations and children. Quoted values are escaped.
class VisitorDebugXML : public Core::VisitorDevice {
public:
    explicit VisitorDebugXML(Common::shared_ptr<Common::OutputStream> stream);
    virtual ~VisitorDebugXML();

    virtual Core::OperationReturn visit(Core::Device& device);
    void visit(const Core::Capability& node);

private:
    void write(const Common::string& text);
    void writeQuoted(const Common::string& text);

    Common::shared_ptr<Common::OutputStream> m_stream;
};
