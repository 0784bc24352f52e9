// What the handle iterators keep, skip and stop on, against scripted answers.
#include "commands/bmiccommand.h"
#include "commands/structures/controller_parameter_structures.h"
#include "io/fibrehbaiterator.h"
#include "io/handle_enumeration.h"
#include "io/localarraycontrolleriterator.h"
#include "io/logicaldriveiterator.h"
#include "io/physicaldriveiterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "io/tapedriveiterator.h"
#include "tests/io/scripted_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

// Handles are addresses in this array, so a handle's offset gives back its number: object(6) minus
// objects is 6. The helpers below rely on that, and valid numbers run from 0 to 15.
char objects[16];
IMHANDLE object(int i) { return &objects[i]; }

// Each test scripts the library first and then constructs an iterator, because the constructor
// does the walk, the record reads and the probes. Children are keyed by enumeration code and
// index, records by handle and code. Afterwards the tests compare the kept handles and facts with
// the script, and the recorded calls with the expected traffic.
class IteratorFilters : public ::testing::Test {
protected:
    void SetUp() override { library().reset(); }
    static ScriptedLibrary& library() { return ScriptedLibrary::instance(); }

    // The parent handle is not part of the key, so a child scripted here is found by its code and
    // index alone.
    static void child(uint32_t code, uint32_t index, IMHANDLE handle) { library().children[{code, index}] = handle; }
    template <class Record>
    static void record(IMHANDLE handle, uint32_t code, const Record& r) {
        // Records are kept as a copy of their bytes, so a caller may reuse its struct, and a test
        // can later shorten the stored record to imitate a short read.
        library().records[{handle, code}] = bytesOf(r);
    }
    static void hostDevice(IMHANDLE handle, uint32_t kind, uint32_t board) {
        _INFOMGR_HOST_DEVICE_INFO info{};
        info.dwDeviceKind = kind;
        info.dwBoardId = board;
        // The slot repeats the handle's number, which lets a test tell whose record came back.
        info.wSlot = static_cast<uint16_t>(static_cast<char*>(handle) - objects);
        record(handle, InfoMgr::kInfoHostDevice, info);
    }
    // The parameters record of a probe, answered whole (a controller fills every byte it is asked
    // for) with zeros, for the caller to fill in.
    static _CONTROLLER_PARAMETERS* answeredRecord(void* raw) {
        // Writes straight into the buffer the request points at, so what the caller fills in
        // afterwards is what the iterator reads.
        auto* r = static_cast<_INFOMGR_BMIC_REQUEST*>(raw);
        std::memset(r->pBuffer, 0, r->dwBufferLength);
        return static_cast<_CONTROLLER_PARAMETERS*>(r->pBuffer);
    }
    // Controllers answer the parameters read with an access identifier, except the ones listed.
    static void controllersAnswer(std::vector<IMHANDLE> silent) {
        // The list is captured by value because the script runs after this function has returned.
        library().control = [silent](const ScriptedLibrary::Control& c, void* raw) -> IMSTATUS {
            for (IMHANDLE h : silent)
                if (h == c.handle) return 0x8000AB10;
            _CONTROLLER_PARAMETERS* parameters = answeredRecord(raw);
            // Sixteen of the literal's seventeen characters are copied. Position 6 then becomes
            // the handle's digit and position 9 a terminator, so object(1) answers "ACCESS1ID".
            // One digit is enough only for objects 0 to 9.
            std::memcpy(parameters->sAccessID, "ACCESS-ID-SIXTEEN", 16);
            parameters->sAccessID[6] = static_cast<char>('0' + (static_cast<char*>(c.handle) - objects));
            parameters->sAccessID[9] = 0;
            return 0;
        };
    }
    // Logical drives 3 and 6 at the listing's indexes 0 and 1, each with its host access: named
    // "hostname", in use.
    static void twoLogicalDrives() {
        // Starts from a reset library, so a case must apply its cut or failure after this call,
        // not before.
        library().reset();
        for (int i : {1, 2}) {
            child(InfoMgr::kEnumLogicalDrives, static_cast<uint32_t>(i - 1), object(i));
            _INFOMGR_LOGICAL_DRIVE_ADDRESS address{};
            address.bLogicalDriveNumber = static_cast<uint8_t>(3 * i);
            record(object(i), InfoMgr::kInfoLogicalDriveAddress, address);
            _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS access{};
            // Eight characters go in without a terminator; the zeros from the initializer end the
            // name.
            std::memcpy(access.sAccessName, "hostname", 8);
            access.bFlags = 0x01;
            record(object(i), InfoMgr::kInfoLogicalDriveHostAccess, access);
        }
    }
    static std::vector<IMHANDLE> handles(IMHandleIterator& iterator) {
        std::vector<IMHANDLE> list;
        for (IMHANDLE handle : iterator) list.push_back(handle);
        return list;
    }
};

constexpr uint32_t kBoard = LocalArrayControllerIterator::kMinimumBoardIdentifier;

// Six host devices: the first and last meet the three conditions, and each of the four between
// them fails at a different step. The kept ones must come back in listing order.
TEST_F(IteratorFilters, LocalControllersNeedKindBoardAndAnAnsweredProbe) {
    const uint32_t enumCode = InfoMgr::kEnumHostDevices;
    child(enumCode, 0, object(1));  // kept
    child(enumCode, 1, object(2));  // other kind
    child(enumCode, 2, object(3));  // board below the minimum
    child(enumCode, 3, object(4));  // no host record
    child(enumCode, 4, object(5));  // probe fails
    child(enumCode, 5, object(6));  // kept, at the minimum
    hostDevice(object(1), 2, kBoard + 0x1A7C);
    hostDevice(object(2), 1, kBoard + 0x1A7C);
    hostDevice(object(3), 2, kBoard - 1);
    hostDevice(object(5), 2, kBoard + 1);
    // Exactly the minimum is accepted, while object(3), one below it, is not.
    hostDevice(object(6), 2, kBoard);
    controllersAnswer({object(5)});

    LocalArrayControllerIterator iterator;
    EXPECT_EQ(handles(iterator), (std::vector<IMHANDLE>{object(1), object(6)}));
    EXPECT_EQ(iterator.count(), 2u);
    EXPECT_EQ(iterator.getAccessID(object(1)), Common::string("ACCESS1ID"));
    EXPECT_EQ(iterator.getAccessID(object(6)), Common::string("ACCESS6ID"));
    EXPECT_EQ(iterator.getHostDeviceInfo(object(6)).wSlot, 6);
    // This device passed the kind and board checks and failed only at the probe, so its host
    // record was read but must not be kept.
    EXPECT_EQ(iterator.getHostDeviceInfo(object(5)).dwBoardId, 0u) << "never accepted: default record";
    EXPECT_EQ(iterator.getAccessID(object(5)), Common::string(""));

    std::vector<IMHANDLE> probed;
    for (const ScriptedLibrary::Control& c : library().controls) {
        probed.push_back(c.handle);
        _INFOMGR_BMIC_REQUEST r;
        // The recorded request is a byte copy; copying it into a struct gives access to its fields
        // without casting the byte storage.
        std::memcpy(&r, c.record.data(), sizeof(r));
        EXPECT_EQ(r.bOpcode, 0x64);
        EXPECT_EQ(r.dwBufferLength, 512u);
        EXPECT_EQ(c.direction, InfoMgr::kDirectionFromDevice);
    }
    // object(4) is missing as well: without a host record there is nothing to judge it by, so no
    // probe is sent.
    EXPECT_EQ(probed, (std::vector<IMHANDLE>{object(1), object(5), object(6)}))
        << "boards below the minimum and other kinds are never probed";
    EXPECT_EQ(library().count("open"), 1);
    EXPECT_EQ(library().count("close"), 1);
}

// recordPause notes the requested wait here instead of sleeping, so the test checks the length
// without spending the time.
std::vector<unsigned> pauses;
void recordPause(unsigned milliseconds) { pauses.push_back(milliseconds); }

TEST_F(IteratorFilters, TheProbeIsResentAfterAUnitAttention) {
    child(InfoMgr::kEnumHostDevices, 0, object(1));
    hostDevice(object(1), 2, kBoard);
    int sends = 0;
    library().control = [&sends](const ScriptedLibrary::Control&, void* raw) -> IMSTATUS {
        auto* r = static_cast<_INFOMGR_BMIC_REQUEST*>(raw);
        // The first send returns 0, so the library call itself succeeds and the trouble shows only
        // in the SCSI status: 2 is check condition, 0x70 marks fixed-format sense data, and the
        // low half of byte 2 holds the sense key. A probe that looked at the return value alone
        // would take this for an answer.
        if (++sends == 1) {
            r->bScsiStatus = 2;
            r->pSenseBuffer[0] = 0x70;
            r->pSenseBuffer[2] = 0x06;  // unit attention
            r->pSenseBuffer[12] = 0x29;
            r->dwSenseLength = 18;
            return 0;
        }
        // Twelve bytes take in the literal's terminator.
        std::memcpy(answeredRecord(raw)->sAccessID, "AFTER-RESET", 12);
        return 0;
    };
    // The list outlives a single test, so it is emptied before use.
    pauses.clear();
    // The replacement is in place just while the constructor probes. It is undone before the
    // checks, so a failing assertion cannot leave it set for later tests.
    BmicCommand::RetryPause previous = BmicCommand::setRetryPause(recordPause);
    LocalArrayControllerIterator iterator;
    BmicCommand::setRetryPause(previous);

    EXPECT_EQ(handles(iterator), (std::vector<IMHANDLE>{object(1)}));
    EXPECT_EQ(iterator.getAccessID(object(1)), Common::string("AFTER-RESET"));
    ASSERT_EQ(library().controls.size(), 2u);
    // Whole requests are compared, so the status and sense data of the first answer must not be
    // carried into the second send.
    EXPECT_EQ(library().controls[0].record, library().controls[1].record) << "the resend is the same request";
    EXPECT_EQ(pauses, (std::vector<unsigned>{2000}));
}

TEST_F(IteratorFilters, AccessIdentifierIsAtMostSixteenCharacters) {
    child(InfoMgr::kEnumHostDevices, 0, object(1));
    hostDevice(object(1), 2, kBoard);
    library().control = [](const ScriptedLibrary::Control&, void* raw) -> IMSTATUS {
        _CONTROLLER_PARAMETERS* parameters = answeredRecord(raw);
        // The sixteen characters leave no room for a terminator, so the length has to come from
        // the field and not from a zero. The R bytes placed further on in the record must not show
        // up in the identifier.
        std::memset(parameters->sAccessID, 'Q', 16);
        std::memset(reinterpret_cast<uint8_t*>(parameters) + 156, 'R', 8);
        return 0;
    };
    LocalArrayControllerIterator iterator;
    EXPECT_EQ(iterator.getAccessID(object(1)), Common::string("QQQQQQQQQQQQQQQQ"));
}

TEST_F(IteratorFilters, EmptyListStillClosesTheRoot) {
    LocalArrayControllerIterator local;
    FibreHBAIterator fibre;
    EXPECT_EQ(local.count(), 0u);
    EXPECT_EQ(fibre.count(), 0u);
    // One open and one close for each of the two iterators, though neither found a child.
    EXPECT_EQ(library().count("open"), 2);
    EXPECT_EQ(library().count("close"), 2);
}

TEST_F(IteratorFilters, FailedInitOrOpenListsNothingAndClosesNothing) {
    // A device is scripted, so a count of 0 below comes from the failed start and not from an
    // empty list.
    child(InfoMgr::kEnumHostDevices, 0, object(1));
    hostDevice(object(1), 2, kBoard);
    library().initStatus = 0x80000003;
    EXPECT_EQ(LocalArrayControllerIterator().count(), 0u);
    EXPECT_EQ(library().count("open"), 0);

    // Init now succeeds, so the open is the step that fails. The library is not reset, so the call
    // counts below cover the whole test.
    library().initStatus = 0;
    library().openStatus = 0x8000AB20;
    EXPECT_EQ(LocalArrayControllerIterator().count(), 0u);
    EXPECT_EQ(FibreHBAIterator().count(), 0u);
    EXPECT_EQ(library().count("enum"), 0) << "no walk under a root that did not open";
    EXPECT_EQ(library().count("close"), 0) << "a root that did not open is not closed";
    int controller = 0;
    // Drive iterators open roots of their own before listing, as the last test shows, so the rule
    // about closing is checked for them too.
    LogicalDriveIterator drives(&controller);
    EXPECT_EQ(library().count("close"), 0);
}

TEST_F(IteratorFilters, FailingIndexesAreSkippedAndAnEndlessRunOfThemStops) {
    child(InfoMgr::kEnumPhysicalDrives, 0, object(1));
    child(InfoMgr::kEnumPhysicalDrives, 3, object(3));
    // A scripted child is answered ahead of this function, so index 0 still gives object(1)
    // although the function would fail it. The walk sees a child at 0, failures at 1 and 2, a
    // child at 3, a failure at 4 and the end at 5.
    library().failEnumeration = [](uint32_t, uint32_t index) -> IMSTATUS {
        return index < 3 ? 0x8000AB30 : index == 4 ? 0x8000AB30 : index == 5 ? InfoMgr::kStatusNoMoreObjects : 0;
    };
    _INFOMGR_DEVICE_INDEX index{};
    index.dwDeviceIndex = 7;
    record(object(1), InfoMgr::kInfoDeviceIndex, index);
    index.dwDeviceIndex = 130;
    record(object(3), InfoMgr::kInfoDeviceIndex, index);
    int controller = 0;
    PhysicalDriveIterator drives(&controller);
    EXPECT_EQ(handles(drives), (std::vector<IMHANDLE>{object(1), object(3)}));
    EXPECT_EQ(drives.getDeviceIndex(object(3)), 130u);

    library().reset();
    child(InfoMgr::kEnumTapeDrives, 0, object(2));
    // After the child at index 0 no index succeeds and no end is reported, so just the limit on
    // consecutive failures ends the walk. The expected count is that one success plus the limit.
    library().failEnumeration = [](uint32_t, uint32_t) -> IMSTATUS { return 0x8000AB31; };
    record(object(2), InfoMgr::kInfoDeviceIndex, index);
    TapeDriveIterator tapes(&controller);
    EXPECT_EQ(tapes.count(), 1u);
    EXPECT_EQ(library().count("enum"), 1 + static_cast<int>(HandleEnumeration::kMaxConsecutiveFailures));
}

// object(1) has both records, object(2) lacks the fibre record and object(3) the host record, so
// one adapter is left.
TEST_F(IteratorFilters, FibreAdaptersNeedBothRecords) {
    child(InfoMgr::kEnumHostDevices, 0, object(1));
    child(InfoMgr::kEnumHostDevices, 1, object(2));
    child(InfoMgr::kEnumHostDevices, 2, object(3));
    hostDevice(object(1), 2, 5);
    hostDevice(object(2), 2, 6);
    _INFOMGR_FIBRE_DEVICE_INFO fibre{};
    fibre.bPortWwn[7] = 0x42;
    record(object(1), InfoMgr::kInfoFibreDevice, fibre);
    record(object(3), InfoMgr::kInfoFibreDevice, fibre);
    FibreHBAIterator iterator;
    EXPECT_EQ(handles(iterator), (std::vector<IMHANDLE>{object(1)}));
    EXPECT_EQ(iterator.getFibreDeviceInfo(object(1)).bPortWwn[7], 0x42);
    EXPECT_EQ(iterator.getHostDeviceInfo(object(1)).dwBoardId, 5u);
    // Call 0 is the init and call 1 the open, whose recorded code is the object class asked for.
    EXPECT_EQ(library().calls[1].code, InfoMgr::kClassFibreHostBusAdapters);
}

// An adapter or controller left out of the host's list for a failed read (its list entry, or a
// record missing or cut short) is told; one left out for what a record read whole says is not.
// Each case scripts the second of two objects of the list.
struct LeftOutCase {
    const char* what;
    // Runs after a healthy pair has been scripted and damages the second object, or replaces its
    // answer.
    std::function<void(ScriptedLibrary&)> fault;
    bool secondListed;
    // True when the iterator must report a failed read; it is the opposite of what the
    // everyAdapterAnswered family returns.
    bool told;
};

void failSecondEntry(ScriptedLibrary& library) {
    // The child has to go first, since a scripted child is answered before failEnumeration is
    // asked. Index 1 then fails and index 2 ends the list.
    library.children.erase({InfoMgr::kEnumHostDevices, 1});
    library.failEnumeration = [](uint32_t, uint32_t index) -> IMSTATUS {
        return index == 1 ? 0x8000AB30 : InfoMgr::kStatusNoMoreObjects;
    };
}

std::function<void(ScriptedLibrary&)> dropRecord(uint32_t code) {
    // The code is captured by value because the returned function runs later, when the case is
    // played.
    return [code](ScriptedLibrary& library) { library.records.erase({object(2), code}); };
}

std::function<void(ScriptedLibrary&)> cutRecord(uint32_t code, std::size_t length) {
    // The length must be below the record's size; a larger one would pad the record with zeros
    // instead of cutting it.
    return [code, length](ScriptedLibrary& library) { library.records[{object(2), code}].resize(length); };
}

// The cases of both lists, whose objects all have a host record.
std::vector<LeftOutCase> hostListCases(std::initializer_list<LeftOutCase> more) {
    // The 600-byte cut leaves the kind and board readable, yet the device is still left out: a
    // short record counts as failed whatever fields it still holds.
    std::vector<LeftOutCase> cases = {
        {"nothing failed", [](ScriptedLibrary&) {}, true, false},
        {"its list entry failed", failSecondEntry, false, true},
        {"its host record missing", dropRecord(InfoMgr::kInfoHostDevice), false, true},
        {"its host record cut short past its kind and board", cutRecord(InfoMgr::kInfoHostDevice, 600), false, true},
    };
    // The cases are copied into the returned vector, because the initializer list's elements do
    // not outlive the calling expression, while the loop goes on using them.
    cases.insert(cases.end(), more);
    return cases;
}

// The first object is never damaged, so it must stay listed in each case: a failure of the second
// may not spoil its neighbour. Answered is the iterator's own report and must be false exactly
// when the case is to be told.
void expectLeftOut(const LeftOutCase& c, const std::vector<IMHANDLE>& listed, bool answered) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(listed.size(), c.secondListed ? 2u : 1u);
    EXPECT_EQ(listed.front(), object(1));
    EXPECT_EQ(answered, !c.told);
}

TEST_F(IteratorFilters, AFibreAdapterLeftOutForAFailedReadIsTold) {
    for (const LeftOutCase& c : hostListCases({
             {"its fibre record missing", dropRecord(InfoMgr::kInfoFibreDevice), false, true},
             {"its fibre record cut short", cutRecord(InfoMgr::kInfoFibreDevice, 8), false, true},
         })) {
        library().reset();
        for (int i : {1, 2}) {
            child(InfoMgr::kEnumHostDevices, static_cast<uint32_t>(i - 1), object(i));
            hostDevice(object(i), 2, 5);
            record(object(i), InfoMgr::kInfoFibreDevice, _INFOMGR_FIBRE_DEVICE_INFO{});
        }
        // The fault comes last because it alters the records and children scripted just above.
        c.fault(library());
        FibreHBAIterator iterator;
        expectLeftOut(c, handles(iterator), iterator.everyAdapterAnswered());
    }
}

TEST_F(IteratorFilters, ALocalControllerLeftOutForAFailedReadIsTold) {
    // The last two cases expect no report: the host record was read whole and itself rules the
    // device out, so nothing is unknown.
    for (const LeftOutCase& c : hostListCases({
             {"its parameters read failed", [](ScriptedLibrary&) { controllersAnswer({object(2)}); }, false, true},
             {"another kind", [](ScriptedLibrary&) { hostDevice(object(2), 1, kBoard); }, false, false},
             {"a board below the minimum", [](ScriptedLibrary&) { hostDevice(object(2), 2, kBoard - 1); }, false,
              false},
         })) {
        library().reset();
        for (int i : {1, 2}) {
            child(InfoMgr::kEnumHostDevices, static_cast<uint32_t>(i - 1), object(i));
            hostDevice(object(i), 2, kBoard);
        }
        // Must come before the fault, because the first extra case installs its own answers, with
        // object(2) silent, over these.
        controllersAnswer({});
        c.fault(library());
        LocalArrayControllerIterator iterator;
        expectLeftOut(c, handles(iterator), iterator.everyControllerAnswered());
    }
}

// Type 12 is needed, and a product identification of exactly "ARRAY CONTROLLER" is refused. The
// two near misses differ in the sixteenth character alone, so the comparison has to cover the full
// field.
TEST_F(IteratorFilters, RemoteControllersByTypeAndIdentification) {
    struct Case {
        uint16_t type;
        const char* productId;
        bool listed;
    } cases[] = {
        {12, "QV SERVENTA 1000", true}, {12, "ARRAY CONTROLLER", false}, {12, "ARRAY CONTROLLEX", true},
        {12, "ARRAY CONTROLLE ", true}, {11, "QV SERVENTA 1000", false},
    };
    uint32_t index = 0;
    std::vector<IMHANDLE> expected;
    for (const Case& c : cases) {
        // Numbering starts at 1 because object(0) is the adapter the devices are listed under.
        IMHANDLE h = object(static_cast<int>(index + 1));
        child(InfoMgr::kEnumRemoteDevices, index++, h);
        _INFOMGR_REMOTE_DEVICE_INFO info{};
        info.wDeviceType = c.type;
        std::memcpy(info.sProductId, c.productId, 16);
        record(h, InfoMgr::kInfoRemoteDevice, info);
        if (c.listed) expected.push_back(h);
    }
    RemoteArrayControllerIterator iterator(object(0));
    EXPECT_EQ(handles(iterator), expected);
    // The identification fills its sixteen characters with no terminator, so the string is built
    // with an explicit length.
    EXPECT_EQ(std::string(iterator.getRemoteDeviceInfo(expected[0]).sProductId, 16), "QV SERVENTA 1000");
    EXPECT_EQ(library().count("open"), 0) << "remote devices are listed under the adapter itself";
    // Without an open, the call after init is already the first enumeration, and its parent is the
    // adapter.
    EXPECT_EQ(library().calls[1].handle, object(0));
}

TEST_F(IteratorFilters, ARemoteControllerLeftOutForAFailedReadIsTold) {
    const std::vector<LeftOutCase> cases = {
        {"nothing failed", [](ScriptedLibrary&) {}, true, false},
        {"its list entry failed",
         [](ScriptedLibrary& library) {
             library.children.erase({InfoMgr::kEnumRemoteDevices, 1});
             library.failEnumeration = [](uint32_t, uint32_t index) -> IMSTATUS {
                 return index == 1 ? 0x8000AB30 : InfoMgr::kStatusNoMoreObjects;
             };
         },
         false, true},
        {"its record missing", dropRecord(InfoMgr::kInfoRemoteDevice), false, true},
        {"its record cut before its port", cutRecord(InfoMgr::kInfoRemoteDevice, 32), false, true},
        {"its record one byte short", cutRecord(InfoMgr::kInfoRemoteDevice, 75), false, true},
        {"another type",
         [](ScriptedLibrary& library) {
             // Changes the first byte of the stored record, which turns the type into 11. The
             // record remains whole, so the device is left out without a report.
             library.records[{object(2), InfoMgr::kInfoRemoteDevice}][0] = 11;
         },
         false, false},
    };
    for (const LeftOutCase& c : cases) {
        library().reset();
        for (int i : {1, 2}) {
            child(InfoMgr::kEnumRemoteDevices, static_cast<uint32_t>(i - 1), object(i));
            _INFOMGR_REMOTE_DEVICE_INFO info{};
            info.wDeviceType = InfoMgr::kRemoteTypeArrayController;
            std::memcpy(info.sProductId, "KDX SAS BOX 2000", 16);
            // Not zero, so the check at the end would notice a default record handed back in place
            // of the one read.
            info.bHbaPort = 2;
            record(object(i), InfoMgr::kInfoRemoteDevice, info);
        }
        c.fault(library());
        RemoteArrayControllerIterator iterator(object(0));
        expectLeftOut(c, handles(iterator), iterator.everyDeviceAnswered());
        if (c.secondListed) {
            EXPECT_EQ(iterator.getRemoteDeviceInfo(object(2)).bHbaPort, 2);
        }
    }
}

// object(1) has both records, object(2) only its address, and object(3) neither. The address
// decides whether a drive is listed; host access merely adds facts.
TEST_F(IteratorFilters, LogicalDrivesKeepTheirFactsOrDefaults) {
    child(InfoMgr::kEnumLogicalDrives, 0, object(1));
    child(InfoMgr::kEnumLogicalDrives, 1, object(2));
    child(InfoMgr::kEnumLogicalDrives, 2, object(3));
    _INFOMGR_LOGICAL_DRIVE_ADDRESS address{};
    address.bLogicalDriveNumber = 4;
    record(object(1), InfoMgr::kInfoLogicalDriveAddress, address);
    address.bLogicalDriveNumber = 9;
    record(object(2), InfoMgr::kInfoLogicalDriveAddress, address);
    _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS access{};
    // With no terminator in the field, the name must stop at 24 characters and not run on into the
    // flags that follow.
    std::memset(access.sAccessName, 'n', sizeof(access.sAccessName));  // fills all 24 characters
    access.bFlags = 0x03;
    record(object(1), InfoMgr::kInfoLogicalDriveHostAccess, access);

    int controller = 0;
    LogicalDriveIterator drives(&controller);
    EXPECT_EQ(handles(drives), (std::vector<IMHANDLE>{object(1), object(2)}));
    EXPECT_EQ(drives.getLogicalDriveNumber(object(1)), 4);
    EXPECT_TRUE(drives.isLogicalDriveInUse(object(1)));
    EXPECT_EQ(drives.getDriveAccessName(object(1)), Common::string(std::string(24, 'n').c_str()));
    EXPECT_TRUE(drives.hostAccessRead(object(1)));
    // The number comes from the address record, so losing the host access does not cost the drive
    // its 9.
    EXPECT_EQ(drives.getLogicalDriveNumber(object(2)), 9) << "host access unreadable: its own number";
    EXPECT_FALSE(drives.hostAccessRead(object(2)));
    EXPECT_FALSE(drives.isLogicalDriveInUse(object(2))) << "and default facts";
    EXPECT_EQ(drives.getDriveAccessName(object(2)), Common::string(""));
}

// A record cut short is a failed read: a drive whose address came short is left out; one whose
// host access came short is listed under its own number with default facts, never with a name or
// flag taken from the zeros past the cut. Each case scripts the second of two drives.
TEST_F(IteratorFilters, ALogicalDriveRecordCutShortIsAFailedRead) {
    const struct {
        const char* what;
        uint32_t code;
        std::size_t length;
        bool listed;
        bool factsRead;
    } cases[] = {
        {"nothing cut", InfoMgr::kInfoLogicalDriveAddress, sizeof(_INFOMGR_LOGICAL_DRIVE_ADDRESS), true, true},
        {"its address cut before the number", InfoMgr::kInfoLogicalDriveAddress, 1, false, false},
        {"its address cut after the number", InfoMgr::kInfoLogicalDriveAddress, 2, false, false},
        {"its host access cut before the flags", InfoMgr::kInfoLogicalDriveHostAccess, 24, true, false},
        {"its host access cut in the name", InfoMgr::kInfoLogicalDriveHostAccess, 4, true, false},
        {"its host access one byte short", InfoMgr::kInfoLogicalDriveHostAccess, 25, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twoLogicalDrives();
        // For the uncut case the length is the full record size, so this changes nothing.
        library().records[{object(2), c.code}].resize(c.length);
        int controller = 0;
        LogicalDriveIterator drives(&controller);
        EXPECT_EQ(handles(drives),
                  c.listed ? (std::vector<IMHANDLE>{object(1), object(2)}) : (std::vector<IMHANDLE>{object(1)}));
        // A drive that is not listed has no facts to compare.
        if (!c.listed) continue;
        EXPECT_EQ(drives.getLogicalDriveNumber(object(2)), 6);
        EXPECT_EQ(drives.hostAccessRead(object(2)), c.factsRead);
        // The scripted drive is in use and named, so factsRead also gives the expected flag, and a
        // false here can only be the default.
        EXPECT_EQ(drives.isLogicalDriveInUse(object(2)), c.factsRead);
        EXPECT_EQ(drives.getDriveAccessName(object(2)), Common::string(c.factsRead ? "hostname" : ""));
    }
}

// While the listing failed an index or a drive's address, the drives it would have listed there are
// the numbers of the array's map that no listed drive has; a listing read whole, or one whose host
// access alone failed, leaves none out, and a number no drive has is then no drive. The map holds
// 3, 6 and 7; the library lists 3 and 6, and each case fails the second.
TEST_F(IteratorFilters, TheDrivesAListingLeftOutAreTheMapsNumbersNoListedDriveHas) {
    const struct {
        const char* what;
        std::function<void(ScriptedLibrary&)> fault;
        // Compared as a vector, so the numbers must come back in ascending order as well.
        std::vector<uint16_t> leftOut;
    } cases[] = {
        {"read whole", [](ScriptedLibrary&) {}, {}},
        {"its listing entry failed",
         [](ScriptedLibrary& library) {
             library.children.erase({InfoMgr::kEnumLogicalDrives, 1});
             library.failEnumeration = [](uint32_t, uint32_t index) -> IMSTATUS {
                 return index == 1 ? 0x80000001 : InfoMgr::kStatusNoMoreObjects;
             };
         },
         {6, 7}},
        {"its address failed", dropRecord(InfoMgr::kInfoLogicalDriveAddress), {6, 7}},
        {"its address cut short",
         [](ScriptedLibrary& library) {
             library.records[{object(2), InfoMgr::kInfoLogicalDriveAddress}].resize(1);
         },
         {6, 7}},
        {"its host access failed", dropRecord(InfoMgr::kInfoLogicalDriveHostAccess), {}},
    };
    LogicalDriveMap map;
    for (unsigned int number : {3u, 6u, 7u}) map.set(number, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twoLogicalDrives();
        c.fault(library());
        int controller = 0;
        LogicalDriveIterator drives(&controller);
        EXPECT_EQ(drives.leftOut(map), c.leftOut);
        // Drive 3 is the lowest number in the map and is read whole in each case, so its handle
        // comes first whatever happened to the second drive.
        EXPECT_EQ(drives.numbered(map).front(), object(1));
    }
}

TEST_F(IteratorFilters, DriveEnumerationsTouchBothRootsFirst) {
    int controller = 0;
    // Init fails, which stops the listing itself, but the two opens and closes come before init
    // and must happen anyway.
    library().initStatus = 0x80000003;
    LogicalDriveIterator drives(&controller);
    // An assertion and not an expectation, because the loop below indexes the first five calls.
    ASSERT_GE(library().calls.size(), 5u);
    std::vector<std::string> order;
    for (size_t i = 0; i < 5; ++i)
        order.push_back(library().calls[i].function + std::to_string(library().calls[i].code));
    // Each entry is the function name followed by its recorded code, which is the object class for
    // an open and 0 for close and init. Each root is closed again before the next call, so neither
    // is held open during the listing.
    EXPECT_EQ(order, (std::vector<std::string>{"open16386", "close0", "open16385", "close0", "init0"}));
    EXPECT_EQ(library().count("enum"), 0);
}

}  // namespace
