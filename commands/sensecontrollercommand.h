// Reads a trait's structure from a controller and leaves it in host byte order.
#pragma once

#include "commands/controllercommand.h"

template <class Trait>
class SenseControllerCommand : public ControllerCommand<Trait> {
public:
    SenseControllerCommand(unsigned int detail, unsigned int extra) : ControllerCommand<Trait>(detail, 0, extra) {}
    SenseControllerCommand(unsigned int detail, unsigned char unit, unsigned int extra)
        : ControllerCommand<Trait>(detail, unit, extra) {}
    ~SenseControllerCommand() override {}

protected:
    void PostProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::READ); }
};
