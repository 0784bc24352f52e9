// How many objects of each kind the system is sized for. The class
// allocators record these figures; nothing enforces them.
#pragma once

namespace Schema {

// KindBase takes such a figure as an int template argument, so a value that does not fit an int
// would not compile. The figure is part of the kind's base type: after a change, all code that
// uses the kind has to be rebuilt. Being const at namespace scope, each constant is local to the
// source file that includes it, so no separate definition is needed.
const unsigned int MAX_MODROOT_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_STORAGE_SYSTEM_OBJECTS = 4;
const unsigned int MAX_EMBEDDED_ARRAYCONTROLLER_OBJECTS = 3;
const unsigned int MAX_EMBEDDED_ARRAY_OBJECTS = 33;
const unsigned int MAX_EMBEDDED_LOGICALDRIVE_OBJECTS = 33;
const unsigned int MAX_EMBEDDED_PHYSICALDRIVE_OBJECTS = 129;
const unsigned int MAX_EMBEDDED_DRIVE_CAGE_OBJECTS = 9;
const unsigned int MAX_EMBEDDED_STORAGE_ENCLOSURE_OBJECTS = 9;
const unsigned int MAX_EMBEDDED_EXPANDER_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_SEP_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_TAPEDRIVE_OBJECTS = 129;
const unsigned int MAX_EMBEDDED_PHY_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_HOSTBUSADAPTER_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_INITIATOR_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_MIRROR_GROUP_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_PARITY_GROUP_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_DISK_EXTENT_OBJECTS = 1;
const unsigned int MAX_EMBEDDED_EVENT_LOG_OBJECTS = 2;
const unsigned int MAX_EMBEDDED_EVENT_LOG_ENTRY_OBJECTS = 101;

}  // namespace Schema
