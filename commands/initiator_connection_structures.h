// The host-connection wire structures, by their former path (the simulated library still includes it).
#pragma once

#include "commands/structures/initiator_connection_structures.h"
