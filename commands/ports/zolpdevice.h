// Anything that takes the controllers' ZOLP requests. The program keeps the
// interface on controllers and storage systems but builds no such request,
// so the request carries nothing yet.
#pragma once

class ZOLPDevice {
public:
    struct ZOLPRequest {};

    virtual bool sendZOLPCommand(ZOLPRequest& request) const = 0;
    virtual ~ZOLPDevice() {}
};
