// What the adapters put into the library's control records, and how they
// complete a request from the answer.
#include "commands/commandmod.h"
#include "io/concretebmicdevice.h"
#include "io/concretek9passthroughdevice.h"
#include "io/concretepassthrudevice.h"
#include "io/concretescsidevice.h"
#include "tests/io/log_capture.h"
#include "tests/io/scripted_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The object is there for its address alone, which gives the tests a non-null handle they can
// recognise in recorded calls.
char controllerObject;
IMHANDLE const kController = &controllerObject;

class AdapterRecords : public ::testing::Test {
protected:
    // The scripted library is a single instance shared by the tests, so answers and recordings
    // left by an earlier test must go first.
    void SetUp() override { library().reset(); }
    static ScriptedLibrary& library() { return ScriptedLibrary::instance(); }

    // The library answers with these outputs.
    static void answerBmic(IMSTATUS status, uint8_t scsi, uint16_t command, uint32_t sense) {
        // The values are captured by copy because the handler runs later, during a send, when this
        // function's parameters no longer exist. It stays in place for further sends until it is
        // replaced or the library is reset.
        library().control = [=](const ScriptedLibrary::Control&, void* record) {
            auto* r = static_cast<_INFOMGR_BMIC_REQUEST*>(record);
            r->bScsiStatus = scsi;
            r->wCommandStatus = command;
            r->dwSenseLength = sense;
            return status;
        };
    }
    static void answerScsi(IMSTATUS status, uint8_t scsi, uint16_t command, uint32_t sense) {
        library().control = [=](const ScriptedLibrary::Control& c, void* record) {
            // A pass-through record holds the SCSI request as a member, so the control code
            // decides where the outcome fields are found.
            auto* r = c.code == InfoMgr::kControlPassThrough ? &static_cast<_INFOMGR_PASSTHRU_REQUEST*>(record)->request
                                                             : static_cast<_INFOMGR_SCSI_REQUEST*>(record);
            r->bScsiStatus = scsi;
            r->wCommandStatus = command;
            r->dwSenseLength = sense;
            return status;
        };
    }
    static void transferCapabilities(uint32_t flags) {
        _INFOMGR_TRANSFER_CAPABILITIES caps{};
        caps.dwFlags = flags;
        // The record is filed under the controller and the kind of information, and an adapter's
        // query finds it there. With no such record the query fails with kMissingRecord.
        library().records[{kController, InfoMgr::kInfoTransferCapabilities}] = bytesOf(caps);
    }

    // The test framework builds a new fixture object for each test, so both buffers start out
    // zeroed.
    uint8_t sense[32] = {};
    uint8_t data[64] = {};
};

// The input values differ from each other so that two swapped fields would be noticed. The lengths
// 64 and 32 are those of the fixture's data and sense arrays, which callers are expected to pass.
BMICDevice::BMICRequest bmicRequest(uint8_t* data, uint8_t* sense) {
    BMICDevice::BMICRequest request;
    request.transferType = BMICDevice::BMICRequest::WRITE;
    request.timeout = 9;
    request.command = 0x63;
    request.detail = 0x01020304;
    request.unit = 0x0A0B;
    request.buffer = data;
    request.bufferLength = 64;
    request.sense = sense;
    request.senseLength = 32;
    request.extra = 0x55667788;
    return request;
}

TEST_F(AdapterRecords, BmicRecordCarriesEveryInputField) {
    // The arguments after the handle are the remote flag and the limits for logical and physical
    // units.
    ConcreteBMICDevice controller(kController, false, 32, 128);
    BMICDevice::BMICRequest request = bmicRequest(data, sense);
    EXPECT_TRUE(controller.sendBMICCommand(request));
    ASSERT_EQ(library().controls.size(), 1u);
    const ScriptedLibrary::Control& sent = library().controls[0];
    EXPECT_EQ(sent.handle, kController);
    EXPECT_EQ(sent.code, InfoMgr::kControlBmic);
    EXPECT_EQ(sent.direction, InfoMgr::kDirectionToDevice);
    EXPECT_EQ(sent.flags, 0u);
    ASSERT_EQ(sent.recordSize, sizeof(_INFOMGR_BMIC_REQUEST));
    // The recorded bytes are copied into a real struct rather than cast, which keeps alignment
    // correct. The size check before it ensures that the copy stays within the recording.
    _INFOMGR_BMIC_REQUEST record;
    std::memcpy(&record, sent.record.data(), sizeof(record));
    EXPECT_EQ(record.bOpcode, 0x63);
    EXPECT_EQ(record.dwDetail, 0x01020304u);
    EXPECT_EQ(record.wUnit, 0x0A0B);
    EXPECT_EQ(record.pBuffer, data);
    EXPECT_EQ(record.dwBufferLength, 64u);
    EXPECT_EQ(record.dwTimeout, 9u);
    EXPECT_EQ(record.pSenseBuffer, sense);
    EXPECT_EQ(record.dwSenseLength, 32u);
    EXPECT_EQ(record.dwExtra, 0x55667788u);
    // The outcome fields must go out as zero, so that a library which leaves them alone isn't read
    // as reporting an error.
    EXPECT_EQ(record.bScsiStatus, 0);
    EXPECT_EQ(record.wCommandStatus, 0);
}

TEST_F(AdapterRecords, BmicDirectionAndFlagsFollowTheRequest) {
    // Each flag has its own bit: pass-through 1, no-cache 2, selective 4. No-cache with selective
    // therefore gives 2 + 4 = 6, and the three together give 7. Transfer types 0 and 1 map to
    // directions 1 and 2; the others tried here, including the unlisted 7, map to 3.
    struct Case {
        uint32_t type;
        uint8_t noCache, passThrough, selective;
        uint32_t direction, flags;
    } cases[] = {
        {0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 2, 0}, {2, 0, 0, 0, 3, 0}, {7, 0, 0, 0, 3, 0}, {0, 1, 0, 0, 1, 2},
        {0, 0, 1, 0, 1, 1}, {0, 0, 0, 1, 1, 4}, {1, 1, 0, 1, 2, 6}, {0, 1, 1, 1, 1, 7},
    };
    ConcreteBMICDevice controller(kController, false, 32, 128);
    for (const Case& c : cases) {
        // Earlier recordings are dropped so that the count of one, and the entry at index 0,
        // belong to this case.
        library().controls.clear();
        BMICDevice::BMICRequest request = bmicRequest(data, sense);
        request.transferType = static_cast<BMICDevice::BMICRequest::EnTransferType>(c.type);
        request.noCache = c.noCache;
        request.passThrough = c.passThrough;
        request.selectiveCache = c.selective;
        controller.sendBMICCommand(request);
        ASSERT_EQ(library().controls.size(), 1u);
        EXPECT_EQ(library().controls[0].direction, c.direction) << "type " << c.type;
        EXPECT_EQ(library().controls[0].flags, c.flags) << "no-cache " << int(c.noCache) << " pass-through "
                                                        << int(c.passThrough) << " selective " << int(c.selective);
    }
}

TEST_F(AdapterRecords, BmicOutcomeComesBackFromTheRecord) {
    ConcreteBMICDevice controller(kController, false, 32, 128);
    BMICDevice::BMICRequest request = bmicRequest(data, sense);
    // The call itself succeeds here with status 0; it is the SCSI status 2 inside the record that
    // makes the send fail.
    answerBmic(0, 2, 4, 18);
    EXPECT_FALSE(controller.sendBMICCommand(request)) << "a check condition is a failure";
    EXPECT_EQ(request.scsiStatus, 2);
    EXPECT_EQ(request.commandStatus, 4);
    EXPECT_EQ(request.senseLength, 18u);
    EXPECT_EQ(request.lowLevelStatus, 0);

    answerBmic(0x8000000D, 0, 0, 0);
    // The request is rebuilt because the send before it lowered senseLength to 18, which would
    // hide whether this one leaves the length alone.
    request = bmicRequest(data, sense);
    EXPECT_FALSE(controller.sendBMICCommand(request));
    // The library's status is unsigned and the request's field signed, so the same bits have to be
    // compared as a negative number.
    EXPECT_EQ(request.lowLevelStatus, static_cast<int32_t>(0x8000000D));
    EXPECT_EQ(request.senseLength, 32u) << "a failed call copies nothing back";
}

TEST_F(AdapterRecords, ResendingARequestStartsFromACleanOutcome) {
    ConcreteBMICDevice controller(kController, false, 32, 128);
    // One request goes through three sends: a failed call, a check condition and a success. Each
    // outcome has to replace the one before it.
    BMICDevice::BMICRequest request = bmicRequest(data, sense);
    answerBmic(0x8000AB00, 0, 0, 0);
    controller.sendBMICCommand(request);
    answerBmic(0, 2, 4, 18);
    // The length is both input and output: a send may replace it with the number of sense bytes
    // returned, so the caller restores the full size before reusing the request.
    request.senseLength = 32;
    // A leftover byte is planted here. The scripted answer doesn't touch the sense buffer, so the
    // zero expected below can come from the adapter alone.
    sense[5] = 0x77;
    controller.sendBMICCommand(request);
    EXPECT_EQ(request.lowLevelStatus, 0) << "the earlier call's failure code must not survive";
    EXPECT_EQ(sense[5], 0) << "sense bytes of an earlier attempt are cleared";
    // A non-zero command status isn't a failure in itself: 2 with a good SCSI status still counts
    // as success.
    answerBmic(0, 0, 2, 0);
    request.senseLength = 32;
    EXPECT_TRUE(controller.sendBMICCommand(request));
    EXPECT_EQ(request.lowLevelStatus, 0);
    EXPECT_EQ(request.scsiStatus, 0);
    EXPECT_EQ(request.commandStatus, 2);
}

TEST_F(AdapterRecords, ReturnedSenseLengthNeverExceedsTheSenseBuffer) {
    ConcreteBMICDevice controller(kController, false, 32, 128);
    BMICDevice::BMICRequest request = bmicRequest(data, sense);
    // The answer claims 4096 sense bytes for a 32-byte buffer. Passed on unchanged, that length
    // would send a caller reading past the end of the array.
    answerBmic(0, 2, 0, 4096);
    controller.sendBMICCommand(request);
    EXPECT_EQ(request.senseLength, 32u);

    ConcreteSCSIDevice scsi(kController);
    uint8_t cdb[6] = {0x12};
    SCSIDevice::SCSIRequest s;
    s.cdb = cdb;
    s.cdbLength = 6;
    s.sense = sense;
    // The array has 32 bytes but the request offers 20, so the limit must come from the request:
    // the reported 255 becomes 20.
    s.senseLength = 20;
    answerScsi(0, 2, 0, 255);
    scsi.sendSCSICommand(s);
    EXPECT_EQ(s.senseLength, 20u);
}

TEST_F(AdapterRecords, SizeCacheIsPerOpcodeAndTravelsWithCopies) {
    ConcreteBMICDevice controller(kController, true, 64, 256);
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        ASSERT_EQ(controller.readSizeFromCacheFor(static_cast<unsigned char>(opcode)), 0u);
    // The second write for the same opcode replaces the first, and the neighbouring opcode keeps
    // its own value.
    controller.WriteSizeToCacheFor(0x11, 1024);
    controller.WriteSizeToCacheFor(0x11, 2048);
    controller.WriteSizeToCacheFor(0x12, 1536);
    ConcreteBMICDevice copy(controller);
    EXPECT_EQ(copy.readSizeFromCacheFor(0x11), 2048u);
    EXPECT_EQ(copy.readSizeFromCacheFor(0x12), 1536u);
    EXPECT_EQ(copy.readSizeFromCacheFor(0x13), 0u);
    EXPECT_TRUE(copy.isRemote());
    EXPECT_EQ(copy.maxLogicalUnits(), 64);
    EXPECT_EQ(copy.maxPhysicalUnits(), 256);
    // Changing the handle of the copy must leave the original's handle as it was.
    copy.UpdateHandle(nullptr);
    EXPECT_EQ(controller.handle(), kController);
}

TEST_F(AdapterRecords, ScsiDirectionsPerAdapter) {
    // The plain SCSI adapter sends types 1 and 3 only with this capability. Without it nothing
    // would be recorded for them and the count below would fail.
    transferCapabilities(InfoMgr::kTransferExtendedModes);
    ConcretePassThruDevice::_DEVICE_ADDRESS address;
    address.controller = kController;
    ConcreteSCSIDevice scsi(kController);
    ConcretePassThruDevice passThru(address);
    ConcreteK9PassThroughDevice k9(kController, 0x21);
    // The adapters differ for types 1 and 3 alone: the plain SCSI adapter uses the extended
    // directions 0x51 and 0x52, and the other two fall back to 3. Type 9 stands for an unknown
    // value and gives 3 on each of them.
    struct Case {
        uint32_t type, scsiDirection, otherDirection;
    } cases[] = {{0, 1, 1}, {2, 2, 2}, {4, 3, 3}, {1, 0x51, 3}, {3, 0x52, 3}, {9, 3, 3}};
    uint8_t cdb[10] = {0x28};
    for (const Case& c : cases) {
        const SCSIDevice* adapters[] = {&scsi, &passThru, &k9};
        for (const SCSIDevice* adapter : adapters) {
            library().controls.clear();
            SCSIDevice::SCSIRequest request;
            request.transferType = c.type;
            request.cdb = cdb;
            request.cdbLength = sizeof(cdb);
            request.noCache = 1;
            request.selectiveCache = 1;
            adapter->sendSCSICommand(request);
            ASSERT_EQ(library().controls.size(), 1u);
            uint32_t expected = adapter == &scsi ? c.scsiDirection : c.otherDirection;
            EXPECT_EQ(library().controls[0].direction, expected) << "type " << c.type;
            // No-cache (2) and selective cache (4) combine to 6, whichever adapter sends.
            EXPECT_EQ(library().controls[0].flags, 6u);
        }
    }
}

TEST_F(AdapterRecords, ExtendedModesNeedTheCapabilityBit) {
    ConcreteSCSIDevice scsi(kController);
    uint8_t cdb[16] = {0x02};
    SCSIDevice::SCSIRequest request;
    request.transferType = 1;
    request.cdb = cdb;
    request.cdbLength = 16;
    request.sense = sense;
    request.senseLength = 32;

    // Each bit except the needed one is set, so an adapter that merely checked for non-zero flags
    // would wrongly send.
    transferCapabilities(0xFFFFFFFF & ~InfoMgr::kTransferExtendedModes);
    EXPECT_FALSE(scsi.sendSCSICommand(request));
    EXPECT_TRUE(library().controls.empty()) << "nothing is sent without the capability";
    // The capability query succeeded, so there is no library error to report. The false return is
    // the caller's one sign of the refusal.
    EXPECT_EQ(request.lowLevelStatus, 0);
    EXPECT_EQ(request.senseLength, 32u);

    // Now the query itself fails, and its status has to reach the caller through lowLevelStatus,
    // unlike the refusal above.
    library().records.clear();
    request.transferType = 3;
    EXPECT_FALSE(scsi.sendSCSICommand(request));
    EXPECT_TRUE(library().controls.empty());
    EXPECT_EQ(request.lowLevelStatus, static_cast<int32_t>(ScriptedLibrary::kMissingRecord));

    transferCapabilities(InfoMgr::kTransferExtendedModes);
    EXPECT_TRUE(scsi.sendSCSICommand(request));
    ASSERT_EQ(library().controls.size(), 1u);
    EXPECT_EQ(library().controls[0].direction, InfoMgr::kDirectionExtendedWrite);

    // The call log is emptied so that the count of information queries covers the next send alone.
    library().calls.clear();
    request.transferType = 0;
    scsi.sendSCSICommand(request);
    EXPECT_EQ(library().count("info"), 0) << "ordinary transfers need no capability read";
}

TEST_F(AdapterRecords, ScsiRecordCarriesTheRequest) {
    ConcreteSCSIDevice scsi(kController);
    uint8_t cdb[10] = {0x28, 0, 0, 0, 0, 8};
    SCSIDevice::SCSIRequest request;
    request.cdb = cdb;
    request.cdbLength = 10;
    request.buffer = data;
    request.bufferLength = 64;
    request.timeout = 30;
    request.sense = sense;
    request.senseLength = 32;
    // Command status 3 with a good SCSI status is accepted, and the zero sense length replaces the
    // 32 that was offered.
    answerScsi(0, 0, 3, 0);
    EXPECT_TRUE(scsi.sendSCSICommand(request));
    EXPECT_EQ(request.commandStatus, 3);
    EXPECT_EQ(request.senseLength, 0u);
    ASSERT_EQ(library().controls.size(), 1u);
    const ScriptedLibrary::Control& sent = library().controls[0];
    EXPECT_EQ(sent.code, InfoMgr::kControlScsi);
    ASSERT_EQ(sent.recordSize, sizeof(_INFOMGR_SCSI_REQUEST));
    _INFOMGR_SCSI_REQUEST record;
    std::memcpy(&record, sent.record.data(), sizeof(record));
    EXPECT_EQ(record.pCdb, cdb);
    EXPECT_EQ(record.bCdbLength, 10);
    EXPECT_EQ(record.pBuffer, data);
    EXPECT_EQ(record.dwBufferLength, 64u);
    EXPECT_EQ(record.dwReserved, 0u);
    EXPECT_EQ(record.dwTimeout, 30u);
    EXPECT_EQ(record.pSenseBuffer, sense);
    // The recording keeps the record as it was sent, before the answer was written into it, so it
    // still shows 32 although the request now says 0.
    EXPECT_EQ(record.dwSenseLength, 32u);
}

TEST_F(AdapterRecords, PassThroughSendsTheBusAddressToTheController) {
    ConcretePassThruDevice::_DEVICE_ADDRESS address;
    address.controller = kController;
    // The bytes run from 0xA0 to 0xA7, all different, so a reordered or shortened address would
    // show.
    for (uint8_t i = 0; i < 8; ++i) address.busAddress[i] = static_cast<uint8_t>(0xA0 + i);
    ConcretePassThruDevice device(address);
    uint8_t cdb[6] = {0x1C};
    SCSIDevice::SCSIRequest request;
    request.cdb = cdb;
    request.cdbLength = 6;
    request.buffer = data;
    request.bufferLength = 64;
    // The library records a call even when it answers with a failure, so this one send serves to
    // check both the error path and the record's contents.
    answerScsi(0x8000000C, 0, 0, 0);
    EXPECT_FALSE(device.sendSCSICommand(request));
    EXPECT_EQ(request.lowLevelStatus, static_cast<int32_t>(0x8000000C));
    ASSERT_EQ(library().controls.size(), 1u);
    const ScriptedLibrary::Control& sent = library().controls[0];
    EXPECT_EQ(sent.handle, kController);
    EXPECT_EQ(sent.code, InfoMgr::kControlPassThrough);
    ASSERT_EQ(sent.recordSize, sizeof(_INFOMGR_PASSTHRU_REQUEST));
    _INFOMGR_PASSTHRU_REQUEST record;
    std::memcpy(&record, sent.record.data(), sizeof(record));
    EXPECT_EQ(0, std::memcmp(record.bBusAddress, address.busAddress, 8));
    EXPECT_EQ(record.request.pCdb, cdb);
    EXPECT_EQ(record.request.pBuffer, data);
    // This adapter states no buffer limit of its own, and a bus rescan through it reports failure.
    EXPECT_EQ(device.bufferSizeLimit(), 0u);
    EXPECT_FALSE(device.rescanScsiBus());
}

TEST_F(AdapterRecords, PassThroughWithoutControllerSendsNothingAndLeavesTheRequest) {
    // A default-built device has no controller handle to send through.
    ConcretePassThruDevice device;
    uint8_t cdb[6] = {0x1C};
    SCSIDevice::SCSIRequest request;
    request.cdb = cdb;
    request.cdbLength = 6;
    // Made-up outcome values are planted to prove that the request isn't touched at all. A request
    // that is really sent has its old outcome cleared instead.
    request.lowLevelStatus = 77;
    request.scsiStatus = 2;
    EXPECT_FALSE(device.sendSCSICommand(request));
    EXPECT_TRUE(library().controls.empty());
    EXPECT_EQ(request.lowLevelStatus, 77);
    EXPECT_EQ(request.scsiStatus, 2);
}

TEST_F(AdapterRecords, WrappedCdbCarriesTheAddressAndLeavesTheCallersCdb) {
    ConcreteK9PassThroughDevice device(kController, 0x35);
    uint8_t cdb[6] = {0x12, 0x01, 0x93, 0x00, 0x40, 0x00};
    SCSIDevice::SCSIRequest request;
    request.cdb = cdb;
    request.cdbLength = 6;
    request.buffer = data;
    request.bufferLength = 64;
    request.timeout = 12;
    request.sense = sense;
    request.senseLength = 32;
    // The outcome of the wrapped command must come back to the caller's request just as it does
    // for a plain SCSI send.
    answerScsi(0, 2, 4, 18);
    EXPECT_FALSE(device.sendSCSICommand(request)) << "a check condition is a failure";
    EXPECT_EQ(request.scsiStatus, 2);
    EXPECT_EQ(request.commandStatus, 4);
    EXPECT_EQ(request.senseLength, 18u);
    ASSERT_EQ(library().controls.size(), 1u);
    const ScriptedLibrary::Control& sent = library().controls[0];
    EXPECT_EQ(sent.handle, kController);
    EXPECT_EQ(sent.code, InfoMgr::kControlScsi);
    // The wrapper has 16 bytes: a fixed first byte, the device's address 0x35, a zero, then the
    // caller's six bytes from index 3 on, with zeros filling the rest.
    const std::vector<uint8_t> wrapper = {197, 0x35, 0, 0x12, 0x01, 0x93, 0x00, 0x40, 0x00, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(sent.cdb, wrapper);
    ASSERT_EQ(sent.recordSize, sizeof(_INFOMGR_SCSI_REQUEST));
    _INFOMGR_SCSI_REQUEST record;
    std::memcpy(&record, sent.record.data(), sizeof(record));
    EXPECT_EQ(record.bCdbLength, 16);
    EXPECT_EQ(record.pBuffer, data);
    EXPECT_EQ(record.dwBufferLength, 64u);
    EXPECT_EQ(record.dwTimeout, 12u);
    EXPECT_EQ(record.pSenseBuffer, sense);
    EXPECT_EQ(record.dwSenseLength, 32u);
    // The wrapper is built aside, so the request still points at the caller's own six bytes and
    // can be sent again without being wrapped twice.
    EXPECT_EQ(request.cdb, cdb);
    EXPECT_EQ(request.cdbLength, 6);
    EXPECT_EQ(cdb[0], 0x12);
}

TEST_F(AdapterRecords, WrappedCdbTooLongIsRefusedUnsent) {
    ConcreteK9PassThroughDevice device(kController, 0x10);
    uint8_t cdb[16] = {};
    for (uint8_t i = 0; i < 16; ++i) cdb[i] = static_cast<uint8_t>(i + 1);
    SCSIDevice::SCSIRequest request;
    request.cdb = cdb;
    // Three bytes of the wrapper are taken before the CDB starts, which leaves 16 - 3 = 13. A
    // length of 14 must be refused rather than cut short.
    request.cdbLength = 14;
    EXPECT_FALSE(device.sendSCSICommand(request));
    EXPECT_TRUE(library().controls.empty());

    request.cdbLength = 13;
    EXPECT_TRUE(device.sendSCSICommand(request));
    ASSERT_EQ(library().controls.size(), 1u);
    // The CDB was filled with its index plus one, so its thirteenth byte, 13, belongs in the last
    // place of the wrapper.
    EXPECT_EQ(library().controls[0].cdb[15], 13) << "a 13-byte CDB fills the wrapper exactly";
}

TEST_F(AdapterRecords, WrappedDeviceTakesNoBmicCommands) {
    ConcreteK9PassThroughDevice device(kController, 0x10);
    BMICDevice::BMICRequest request = bmicRequest(data, sense);
    EXPECT_FALSE(device.sendBMICCommand(request));
    EXPECT_TRUE(library().controls.empty());
    // The write is accepted but keeps nothing, so the read that follows still gives 0, the value
    // for an unknown size.
    device.WriteSizeToCacheFor(0x11, 512);
    EXPECT_EQ(device.readSizeFromCacheFor(0x11), 0u);
    EXPECT_FALSE(device.isRemote());
    EXPECT_EQ(device.maxLogicalUnits(), 0);
    EXPECT_EQ(device.maxPhysicalUnits(), 0);
    EXPECT_FALSE(device.rescanScsiBus());
}

TEST_F(AdapterRecords, BusRescanAsksTheHostThenTheController) {
    ConcreteSCSIDevice scsi(kController);
    transferCapabilities(InfoMgr::kTransferExtendedModes);
    EXPECT_TRUE(scsi.rescanScsiBus());
    ASSERT_EQ(library().count("set"), 1);
    // The first library call of the rescan must be the request to the host; the capability query
    // and the controller's scan come after it.
    EXPECT_EQ(library().calls[0].code, InfoMgr::kSetRescanScsiBus);
    EXPECT_EQ(library().calls[0].index, 10u) << "ten zero bytes";
    ASSERT_EQ(library().controls.size(), 1u);
    const ScriptedLibrary::Control& sent = library().controls[0];
    EXPECT_EQ(sent.direction, InfoMgr::kDirectionExtendedWrite);
    ASSERT_EQ(sent.cdb.size(), 16u);
    EXPECT_EQ(sent.cdb[0], 0x02);

    // The reset also drops the capability record, so it has to be supplied again before each
    // further rescan.
    library().reset();
    // When the host's part fails, the rescan stops there and the controller is sent nothing.
    library().setStatus = 0x8000AB01;
    transferCapabilities(InfoMgr::kTransferExtendedModes);
    EXPECT_FALSE(scsi.rescanScsiBus());
    EXPECT_TRUE(library().controls.empty());

    library().reset();
    transferCapabilities(InfoMgr::kTransferExtendedModes);
    // The host's part succeeds this time, so the false result can come only from the controller's
    // check condition.
    answerScsi(0, 2, 0, 0);
    EXPECT_FALSE(scsi.rescanScsiBus()) << "the controller's refusal is the result";
}

TEST_F(AdapterRecords, BusRescanIsJudgedAsAControllerScanCommand) {
    // Good SCSI status alone is not enough: the scan's command status must accept it too.
    struct Case {
        // With a good SCSI status, command statuses 0, 2 and 3 pass and 4 doesn't. In the last
        // case the record looks clean, but the call itself failed, and that decides.
        IMSTATUS call;
        uint8_t scsi;
        uint16_t command;
        bool rescanned;
    } cases[] = {{0, 0, 0, true}, {0, 0, 2, true}, {0, 0, 3, true}, {0, 0, 4, false}, {0x8000AB02, 0, 0, false}};
    ConcreteSCSIDevice scsi(kController);
    for (const Case& c : cases) {
        library().reset();
        transferCapabilities(InfoMgr::kTransferExtendedModes);
        answerScsi(c.call, c.scsi, c.command, 0);
        EXPECT_EQ(scsi.rescanScsiBus(), c.rescanned) << "command status " << c.command << " call " << c.call;
        ASSERT_EQ(library().controls.size(), 1u);
        // The scan is a 16-byte CDB with zeros after the first byte. It moves no data, yet it
        // brings a 32-byte sense buffer for the controller's error details.
        const std::vector<uint8_t> scan = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(library().controls[0].cdb, scan);
        _INFOMGR_SCSI_REQUEST record;
        std::memcpy(&record, library().controls[0].record.data(), sizeof(record));
        EXPECT_EQ(record.pBuffer, nullptr);
        EXPECT_EQ(record.dwBufferLength, 0u);
        EXPECT_EQ(record.dwSenseLength, 32u);
        EXPECT_NE(record.pSenseBuffer, nullptr);
    }
}

class AdapterProfiling : public AdapterRecords {
protected:
    // Profiling is a module-wide switch, so it is turned off again here to keep later tests from
    // logging.
    void TearDown() override { Interface::CommandMod::InitializeModule(false); }

    struct Send {
        const char* what;
        // The send is stored rather than run at once, so that a test can reset the library and
        // start capturing the log just before it.
        std::function<void()> send;
        const char* subject;  // what the timing message names; null: nothing is logged
    };
    // The stored functions use this fixture's buffers and helpers through the captured pointer, so
    // the list must not outlive the test.
    std::vector<Send> sends() {
        // The opcode is logged in decimal: bmicRequest uses 0x63, which is 6 * 16 + 3 = 99.
        static const char* const bmicSubject = "Opcode 99";
        static const char* const scsiSubject = "SCSI Command";
        return {
            {"BMIC write", [this] { send(bmicRequest(data, sense)); }, bmicSubject},
            {"BMIC write the library fails",
             [this] {
                 // The failure is scripted inside the stored function because the tests reset the
                 // library right before calling it, which would wipe an answer set earlier.
                 answerBmic(0x8000AB00, 0, 0, 0);
                 send(bmicRequest(data, sense));
             },
             bmicSubject},
            {"SCSI read", [this] { sendScsi(ConcreteSCSIDevice(kController), 0); }, scsiSubject},
            {"SCSI extended mode refused unsent", [this] { sendScsi(ConcreteSCSIDevice(kController), 3); },
             scsiSubject},
            {"pass-through read", [this] { sendScsi(ConcretePassThruDevice(address()), 0); }, scsiSubject},
            {"pass-through without controller", [this] { sendScsi(ConcretePassThruDevice(), 0); }, scsiSubject},
            {"wrapped pass-through", [this] { sendScsi(ConcreteK9PassThroughDevice(kController, 0x21), 0); }, nullptr},
        };
    }

private:
    // The request is taken by value because the send writes its outcome into it, and callers pass
    // a temporary.
    void send(BMICDevice::BMICRequest request) {
        ConcreteBMICDevice(kController, false, 32, 128).sendBMICCommand(request);
    }
    // Taking the base class lets one helper drive each of the SCSI adapters. They are passed as
    // temporaries, which live until the call returns.
    void sendScsi(const SCSIDevice& device, uint32_t transferType) {
        uint8_t cdb[6] = {0x12};
        SCSIDevice::SCSIRequest request;
        request.transferType = transferType;
        request.cdb = cdb;
        request.cdbLength = 6;
        request.sense = sense;
        request.senseLength = 32;
        device.sendSCSICommand(request);
    }
    // The controller alone is filled in, since these tests look at the log and not at the bus
    // address.
    static ConcretePassThruDevice::_DEVICE_ADDRESS address() {
        ConcretePassThruDevice::_DEVICE_ADDRESS a;
        a.controller = kController;
        return a;
    }
};

TEST_F(AdapterProfiling, EachSendIsTimedInTheLogWhenProfilingIsOn) {
    Interface::CommandMod::InitializeModule(true);
    for (const Send& s : sends()) {
        library().reset();
        // A new capture for each send ties the messages to that send.
        LogCapture log;
        s.send();
        std::vector<std::string> lines = log.messages();
        // A null subject marks a send that must stay silent even with profiling on, as the wrapped
        // pass-through does.
        if (!s.subject) {
            EXPECT_TRUE(lines.empty()) << s.what << " logs " << (lines.empty() ? "" : lines[0]);
            continue;
        }
        // This must stop the test when it fails, since the next line reads the first message.
        // Exactly one message is expected even for sends that are refused before they reach the
        // library.
        ASSERT_EQ(lines.size(), 1u) << s.what;
        EXPECT_TRUE(isTimingMessage(lines[0], s.subject)) << s.what << ": " << lines[0];
    }
}

TEST_F(AdapterProfiling, NothingIsLoggedWithProfilingOff) {
    Interface::CommandMod::InitializeModule(false);
    // One capture spans the whole list of sends and the rescan after it, so a message from any of
    // them fails the test.
    LogCapture log;
    for (const Send& s : sends()) {
        library().reset();
        s.send();
    }
    ConcreteSCSIDevice scsi(kController);
    // The loop's last reset removed the capability record, without which the rescan couldn't reach
    // the controller.
    transferCapabilities(InfoMgr::kTransferExtendedModes);
    EXPECT_TRUE(scsi.rescanScsiBus());
    EXPECT_EQ(log.messages(), std::vector<std::string>());
    // An empty log would prove nothing if no command had gone out, so this confirms that the
    // rescan reached the library.
    EXPECT_GE(library().controls.size(), 1u) << "the rescan did send";
}

TEST_F(AdapterProfiling, ARescanLogsItsControllerScan) {
    Interface::CommandMod::InitializeModule(true);
    ConcreteSCSIDevice scsi(kController);
    transferCapabilities(InfoMgr::kTransferExtendedModes);
    LogCapture log;
    EXPECT_TRUE(scsi.rescanScsiBus());
    std::vector<std::string> lines = log.messages();
    // The request to the host adds no message of its own; the single line comes from the scan
    // command sent to the controller.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(isTimingMessage(lines[0], "SCSI Command")) << lines[0];
}

}  // namespace
