// Storage kinds for hand-built trees whose requests a test script answers: a controller and a
// storage system that take every BMIC request of the devices below them, and drives and
// adapters that take their own SCSI requests. Every request is logged in the order sent.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/structures/controller_identity_structures.h"
#include "common/ctlcopyptr.h"
#include "schema/arraycontroller.h"
#include "schema/hostbusadapter.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"
#include "schema/tapedrive.h"

struct SentRequest {
    std::string device;  // the scripted device that took it
    bool bmic;
    uint8_t opcode;  // BMIC opcode, or the CDB's first byte
    uint32_t detail;
    uint16_t unit;
    std::vector<uint8_t> cdb;
    uint32_t bufferLength;
    std::vector<uint8_t> dataOut;  // a write's buffer as sent
    bool noCache;
    bool passThrough;
};

class DeviceScript {
public:
    using BmicAnswer = std::function<bool(BMICDevice::BMICRequest&)>;
    using ScsiAnswer = std::function<bool(SCSIDevice::SCSIRequest&)>;

    // Answers of the BMIC requests of one opcode, and of the SCSI requests with one first CDB
    // byte to one device. Whatever has no answer is refused as a controller refuses an unknown
    // command.
    void onBmic(uint8_t opcode, BmicAnswer answer) { m_bmic[opcode] = std::move(answer); }
    void onScsi(const std::string& device, uint8_t opcode, ScsiAnswer answer) {
        m_scsi[std::make_pair(device, opcode)] = std::move(answer);
    }

    bool bmic(const std::string& device, BMICDevice::BMICRequest& request) {
        SentRequest sent{device,
                         true,
                         request.command,
                         request.detail,
                         request.unit,
                         {},
                         request.bufferLength,
                         {},
                         request.noCache != 0,
                         request.passThrough != 0};
        if (request.transferType == BMICDevice::BMICRequest::WRITE && request.buffer)
            sent.dataOut.assign(static_cast<uint8_t*>(request.buffer),
                                static_cast<uint8_t*>(request.buffer) + request.bufferLength);
        log.push_back(sent);
        auto found = m_bmic.find(request.command);
        if (found == m_bmic.end()) return refuse(request);
        return found->second(request);
    }

    bool scsi(const std::string& device, SCSIDevice::SCSIRequest& request) {
        SentRequest sent{device,
                         false,
                         request.cdb[0],
                         0,
                         0,
                         std::vector<uint8_t>(request.cdb, request.cdb + request.cdbLength),
                         request.bufferLength,
                         {},
                         request.noCache != 0,
                         request.passThrough != 0};
        log.push_back(sent);
        auto found = m_scsi.find(std::make_pair(device, request.cdb[0]));
        if (found == m_scsi.end()) return refuse(request);
        return found->second(request);
    }

    // Check condition, illegal request, invalid command operation code.
    template <class Request>
    static bool refuse(Request& request) {
        request.commandStatus = 1;
        request.scsiStatus = 2;
        if (request.sense != nullptr && request.senseLength >= 18) {
            std::memset(request.sense, 0, 18);
            request.sense[0] = 0x70;
            request.sense[2] = 0x05;
            request.sense[7] = 10;
            request.sense[12] = 0x20;
            request.senseLength = 18;
        }
        return false;
    }
    // A reply of these bytes (as far as the buffer holds them) with good status.
    template <class Request>
    static bool reply(Request& request, const std::vector<uint8_t>& bytes) {
        if (request.buffer != nullptr)
            std::memcpy(request.buffer, bytes.data(), std::min<size_t>(bytes.size(), request.bufferLength));
        return true;
    }

    std::vector<SentRequest> log;

private:
    std::map<uint8_t, BmicAnswer> m_bmic;
    std::map<std::pair<std::string, uint8_t>, ScsiAnswer> m_scsi;
};

class ScriptedController : public Schema::ArrayController {
public:
    ScriptedController(DeviceScript& script, const std::string& name, bool sas, uint16_t maxLogical = 32,
                       uint16_t maxPhysical = 128)
        : Schema::ArrayController(nullptr, false, maxLogical, maxPhysical, name.c_str()),
          m_script(script),
          m_name(name) {
        Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
        if (sas) reinterpret_cast<unsigned char*>(identify.get())[145] = 0x20;
        InitializeSupport(identify);
    }
    bool sendBMICCommand(BMICRequest& request) const override { return m_script.bmic(m_name, request); }
    bool sendSCSICommand(SCSIRequest& request) const override { return m_script.scsi(m_name, request); }

private:
    DeviceScript& m_script;
    std::string m_name;
};

class ScriptedStorageSystem : public Schema::StorageSystem {
public:
    ScriptedStorageSystem(DeviceScript& script, const std::string& name)
        : Schema::StorageSystem(_STORAGE_SYSTEM_PATH(), 32, 128, name.c_str(), "", ""),
          m_script(script),
          m_name(name) {}
    bool sendBMICCommand(BMICRequest& request) const override { return m_script.bmic(m_name, request); }
    bool sendSCSICommand(SCSIRequest& request) const override { return m_script.scsi(m_name, request); }

private:
    DeviceScript& m_script;
    std::string m_name;
};

// A kind whose own SCSI requests the script answers; its BMIC requests climb to its controller.
template <class Kind>
class ScriptedScsiKind : public Kind {
public:
    template <class... Arguments>
    ScriptedScsiKind(DeviceScript& script, const std::string& name, Arguments&&... arguments)
        : Kind(std::forward<Arguments>(arguments)...), m_script(script), m_name(name) {}
    bool sendSCSICommand(SCSIDevice::SCSIRequest& request) const override { return m_script.scsi(m_name, request); }

private:
    DeviceScript& m_script;
    std::string m_name;
};

typedef ScriptedScsiKind<Schema::PhysicalDrive> ScriptedPhysicalDrive;
typedef ScriptedScsiKind<Schema::TapeDrive> ScriptedTapeDrive;
typedef ScriptedScsiKind<Schema::HostBusAdapter> ScriptedHostBusAdapter;

// The opcodes of the log's BMIC requests (or of its SCSI requests), in the order sent.
inline std::vector<uint8_t> opcodesOf(const std::vector<SentRequest>& log, bool bmic) {
    std::vector<uint8_t> opcodes;
    for (const SentRequest& sent : log)
        if (sent.bmic == bmic) opcodes.push_back(sent.opcode);
    return opcodes;
}
