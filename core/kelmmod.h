#ifndef KDX_CORE_KELMMOD_H
#define KDX_CORE_KELMMOD_H

// The core module: its two start-up switches, its version and its vocabulary.
// Every constant's text equals its own identifier.

namespace Interface {
namespace KELMMod {

void InitializeModule(const bool& debugXMLFile, const bool& profiling);
bool debugXMLFileEnabled();
bool profilingEnabled();

unsigned char VersionMajor();
unsigned char VersionMinor();
unsigned char VersionBuild();

namespace Capability {
extern const char* const ATTR_NAME_CAPABILITY;
extern const char* const ATTR_NAME_CAPABILITY_CLASS;
extern const char* const ATTR_NAME_CAPABILITY_INSTANCE;
extern const char* const ATTR_NAME_ATTRIBUTE_NAME;
extern const char* const ATTR_NAME_ACTION;
extern const char* const ATTR_VALUE_ACTION_ABSOLUTE;
extern const char* const ATTR_VALUE_ACTION_BOTH;
extern const char* const ATTR_VALUE_ACTION_NONE;
extern const char* const ATTR_VALUE_ACTION_RELATIVE;
extern const char* const ATTR_NAME_CURRENT_VALUE;
extern const char* const ATTR_VALUE_CURRENT_VALUE_TRUE;
extern const char* const ATTR_VALUE_CURRENT_VALUE_FALSE;
extern const char* const ATTR_NAME_DEFAULT_VALUE;
extern const char* const ATTR_VALUE_DEFAULT_VALUE_TRUE;
extern const char* const ATTR_VALUE_DEFAULT_VALUE_FALSE;
extern const char* const ATTR_NAME_MAXIMUM_VALUE;
extern const char* const ATTR_NAME_MINIMUM_VALUE;
extern const char* const ATTR_NAME_INSTANCE_RANGE;
extern const char* const ATTR_VALUE_INSTANCE_RANGE_CLOSED;
extern const char* const ATTR_VALUE_INSTANCE_RANGE_OPEN;
extern const char* const ATTR_NAME_INSTANCE_TYPE;
extern const char* const ATTR_VALUE_INSTANCE_TYPE_BLOCK;
extern const char* const ATTR_VALUE_INSTANCE_TYPE_DEVICE;
extern const char* const ATTR_VALUE_INSTANCE_TYPE_FILE;
extern const char* const ATTR_VALUE_INSTANCE_TYPE_IP_ADDRESS;
extern const char* const ATTR_VALUE_INSTANCE_TYPE_NUMERIC;
extern const char* const ATTR_VALUE_INSTANCE_TYPE_PASSWORD;
extern const char* const ATTR_VALUE_INSTANCE_TYPE_STRING;
extern const char* const ATTR_VALUE_INSTANCE_TYPE_TIME;
extern const char* const ATTR_NAME_HAS_DEFAULT;
extern const char* const ATTR_VALUE_HAS_DEFAULT_FALSE;
extern const char* const ATTR_VALUE_HAS_DEFAULT_TRUE;
extern const char* const ATTR_NAME_CARDINALITY;
extern const char* const ATTR_VALUE_CARDINALITY_MULTIPLE;
extern const char* const ATTR_VALUE_CARDINALITY_SINGLE;
extern const char* const ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM;
extern const char* const ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM;
extern const char* const ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT;
}  // namespace Capability

namespace Device {
extern const char* const OPERATION_WRITE_REENUMERATE;
extern const char* const OPERATION_DEVICE_INTERFACE;
extern const char* const ATTR_NAME_TYPE;
extern const char* const ATTR_NAME_UNIQUE_ID;
}  // namespace Device

namespace Event {
extern const char* const ATTR_NAME_UNIQUE_ID;
extern const char* const ATTR_NAME_TYPE;
extern const char* const ATTR_NAME_EVENT_TIME_STAMP;
extern const char* const ATTR_NAME_EVENT_QUALIFIER;
extern const char* const ATTR_VALUE_EVENT_QUALIFIER_NEW_DEVICE;
extern const char* const ATTR_VALUE_EVENT_QUALIFIER_DELETED_DEVICE;
extern const char* const ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE;
extern const char* const ATTR_NAME_ATTR_NAME;
extern const char* const ATTR_NAME_OLD_VALUE;
extern const char* const ATTR_NAME_NEW_VALUE;
}  // namespace Event

namespace EventSourceTreeDelta {
extern const char* const EVENT_SOURCE_KELMMOD_TREE_DELTA;
extern const char* const ATTR_NAME_POLL_INTERVAL_DELAY;
}  // namespace EventSourceTreeDelta

namespace ModRoot {
extern const char* const ATTR_VALUE_TYPE_MOD_ROOT;
}  // namespace ModRoot

namespace OperationReturn {
extern const char* const ATTR_NAME_STATUS;
extern const char* const ATTR_VALUE_STATUS_ARGUMENT_INVALID;
extern const char* const ATTR_VALUE_STATUS_ARGUMENT_MISSING;
extern const char* const ATTR_VALUE_STATUS_COMMUNICATION_ERROR;
extern const char* const ATTR_VALUE_STATUS_DEVICE_DELETED;
extern const char* const ATTR_VALUE_STATUS_FAILURE;
extern const char* const ATTR_VALUE_STATUS_NOT_SUPPORTED;
extern const char* const ATTR_VALUE_STATUS_OPERATION_RETURN_LIST;
extern const char* const ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE;
extern const char* const ATTR_VALUE_STATUS_SUCCESS;
extern const char* const ATTR_NAME_OPERATION_RETURN_LIST;
extern const char* const ATTR_NAME_PERFORM_TIME;
extern const char* const ATTR_NAME_UNIQUE_ID;
extern const char* const ATTR_NAME_OPERATION_NAME;
extern const char* const ATTR_NAME_COMMAND_NAME;
extern const char* const ATTR_NAME_FILE_NAME;
extern const char* const ATTR_NAME_LINE_NUMBER;
extern const char* const ATTR_NAME_LOW_LEVEL_STATUS;
extern const char* const ATTR_NAME_SCSI_COMMAND_STATUS;
extern const char* const ATTR_NAME_SCSI_STATUS;
extern const char* const ATTR_NAME_SCSI_SENSE_KEY;
extern const char* const ATTR_NAME_SCSI_ASC;
extern const char* const ATTR_NAME_SCSI_ASCQ;
extern const char* const ATTR_NAME_ARGUMENT_NAME;
extern const char* const ATTR_NAME_OPERATION_FAILURE_REASON;
}  // namespace OperationReturn

namespace UnavailableOperationReason {
extern const char* const ATTR_NAME_UNAVAILABLE_REASON;
extern const char* const ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
extern const char* const ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN;
extern const char* const ATTR_NAME_OPERATION_NAME;
}  // namespace UnavailableOperationReason

}  // namespace KELMMod
}  // namespace Interface

#endif
