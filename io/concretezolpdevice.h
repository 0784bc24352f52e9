// ZOLP side of a controller or storage system reached through a library handle.
#pragma once

#include "io/infomgr_abi.h"
#include "commands/ports/zolpdevice.h"

class ConcreteZOLPDevice : public ZOLPDevice {
public:
    explicit ConcreteZOLPDevice(IMHANDLE handle);

    // The library offers no ZOLP transport: every request is refused unsent.
    bool sendZOLPCommand(ZOLPRequest& request) const override;

    IMHANDLE handle() const;
    void UpdateHandle(IMHANDLE handle);

private:
    IMHANDLE m_handle;
};
