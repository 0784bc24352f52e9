/*
 * Holds a library handle but refuses every ZOLP request, leaving the request itself untouched.
 */
#include "io/concretezolpdevice.h"

ConcreteZOLPDevice::ConcreteZOLPDevice(IMHANDLE handle) : m_handle(handle) {}

bool ConcreteZOLPDevice::sendZOLPCommand(ZOLPRequest&) const { return false; }

IMHANDLE ConcreteZOLPDevice::handle() const { return m_handle; }

void ConcreteZOLPDevice::UpdateHandle(IMHANDLE handle) { m_handle = handle; }
