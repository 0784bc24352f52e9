// The type proxies that show each member type of the controller structures.
#pragma once

// Adds one proxy per member type word to the process-wide registry, in a fixed order; a proxy
// already registered under its word stays.
void registerTypeProxies();
