// A controller command built from a command trait: the unit byte goes into the high byte of the
// request's unit field.
#pragma once

#include "commands/traitcommand.h"
#include "common/ctlcopyptr.h"

template <class Trait>
class ControllerCommand : public TraitCommand<Trait, ControllerUnit> {
    using Base = TraitCommand<Trait, ControllerUnit>;

public:
    using Structure = typename Trait::Structure;

    ~ControllerCommand() override = 0;

protected:
    // Read: a zero-filled structure.
    ControllerCommand(unsigned int detail, unsigned char unit, unsigned int extra)
        : Base(ControllerUnit(unit), detail, extra) {}
    // Write: a private copy of the caller's buffer, at its byte size.
    ControllerCommand(const Common::copy_ptr<Structure>& buffer, unsigned int detail, unsigned char unit,
                      unsigned int extra)
        : Base(ControllerUnit(unit), buffer, detail, extra) {}
    // No transfer: the buffer is kept for the conversion hook and never sent.
    ControllerCommand(unsigned int detail, unsigned char unit, const Common::copy_ptr<Structure>& buffer,
                      unsigned int extra)
        : Base(ControllerUnit(unit), NoTransfer(), buffer, detail, extra) {}
};

template <class Trait>
ControllerCommand<Trait>::~ControllerCommand() {}
