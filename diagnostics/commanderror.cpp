/*
 * Turns the outcome of a command into report nodes: one structure node under the parent, with an
 * error node below it for each status value. The helper writes the type, name and value of each
 * error node, so the branches differ only in which statuses they pass on.
 */
#include "diagnostics/commanderror.h"

#include "commands/typeproxy.h"
#include "diagnostics/diagnosticmodnames.h"

namespace DiagnosticTree {

namespace {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;

void appendError(const NodePtr& record, const char* type, const char* name, const Common::string& value) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_TYPE)] = Core::AttributeValue(Common::string(type));
    values[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string(name));
    values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(value);
    appendNode(record, Composite::ATTR_NAME_ERROR, values);
}

}  // namespace

void appendCommandError(const SCSIStatus& command, const char* structure, const NodePtr& parent,
                        const char* variation) {
    const NodePtr record = appendStructure(parent, structure, variation);
    const int lowLevelStatus = command.i32LowLevelStatus();
    // A non-zero low-level status ends the record here, so the SCSI values are never shown beside
    // it. When it is 0, all five values below are written, even those that are 0 themselves.
    if (lowLevelStatus != 0) {
        appendError(record, "INT32", "i32LowLevelStatus", toNumberTypeProxy(lowLevelStatus));
        return;
    }
    appendError(record, "WORD", "wCommandStatus", toNumberTypeProxy(command.wCommandStatus()));
    appendError(record, "BYTE", "bScsiStatus", toNumberTypeProxy(command.bScsiStatus()));
    appendError(record, "BYTE", "bSenseKey", toNumberTypeProxy(command.bSenseKey()));
    appendError(record, "BYTE", "bASC", toNumberTypeProxy(command.bASC()));
    appendError(record, "BYTE", "bASCQ", toNumberTypeProxy(command.bASCQ()));
}

}  // namespace DiagnosticTree
