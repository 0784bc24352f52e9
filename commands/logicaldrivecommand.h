// A command addressed to one logical drive of a controller, built from a command trait: the
// whole 16-bit unit field carries the logical drive number. Reads learn the controller's answer
// length once per opcode, in the same size cache as the controller commands.
#pragma once

#include <type_traits>

#include "commands/structures/payload_structures.h"
#include "commands/traitcommand.h"
#include "common/ctlcopyptr.h"

template <class Trait>
class LogicalDriveCommand : public TraitCommand<Trait, LogicalDriveUnit> {
    using Base = TraitCommand<Trait, LogicalDriveUnit>;

public:
    using Structure = typename Trait::Structure;

    ~LogicalDriveCommand() override = 0;

protected:
    // Read: a zero-filled structure.
    LogicalDriveCommand(const unsigned short& logicalDrive, unsigned int detail, unsigned int extra)
        : Base(LogicalDriveUnit(logicalDrive), detail, extra) {}
    // Write: a private copy of the caller's buffer, at its byte size.
    LogicalDriveCommand(const unsigned short& logicalDrive, const Common::copy_ptr<Structure>& buffer,
                        unsigned int detail, unsigned int extra)
        : Base(LogicalDriveUnit(logicalDrive), buffer, detail, extra) {}
    // No transfer: the buffer is kept for the conversion hook and never sent.
    LogicalDriveCommand(const unsigned short& logicalDrive, unsigned int detail,
                        const Common::copy_ptr<Structure>& buffer, unsigned int extra)
        : Base(LogicalDriveUnit(logicalDrive), NoTransfer(), buffer, detail, extra) {}
};

template <class Trait>
LogicalDriveCommand<Trait>::~LogicalDriveCommand() {}

// Reads a trait's structure from a logical drive and leaves it in host byte order.
template <class Trait>
class SenseLogicalDriveCommand : public LogicalDriveCommand<Trait> {
public:
    SenseLogicalDriveCommand(unsigned short logicalDrive, unsigned int detail, unsigned int extra)
        : LogicalDriveCommand<Trait>(logicalDrive, detail, extra) {}
    ~SenseLogicalDriveCommand() override {}

protected:
    void PostProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::READ); }
};

// Writes a copy of the caller's structure to a logical drive, in controller byte order.
template <class Trait>
class SetLogicalDriveCommand : public LogicalDriveCommand<Trait> {
public:
    SetLogicalDriveCommand(unsigned short logicalDrive, const Common::copy_ptr<typename Trait::Structure>& buffer,
                           unsigned int detail, unsigned int extra)
        : LogicalDriveCommand<Trait>(logicalDrive, buffer, detail, extra) {}
    ~SetLogicalDriveCommand() override {}

protected:
    void PreProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::WRITE); }
};

// A logical-drive command that moves no data.
template <class Trait>
class NoTransferLogicalDriveCommand : public LogicalDriveCommand<Trait> {
    static_assert(std::is_same<typename Trait::Structure, _NO_PAYLOAD>::value,
                  "a command without data carries the empty payload");

public:
    NoTransferLogicalDriveCommand(unsigned short logicalDrive, unsigned int detail, unsigned int extra)
        : LogicalDriveCommand<Trait>(logicalDrive, detail, Common::copy_ptr<_NO_PAYLOAD>(), extra) {}
    ~NoTransferLogicalDriveCommand() override {}

protected:
    // The payload is never sent; it is converted as a write would be.
    void PreProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::WRITE); }
};
