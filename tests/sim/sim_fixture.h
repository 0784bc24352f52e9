// Loads libtslimgr.so by bare name, as the product does, over a private state.
#pragma once

#include "io/infomgr_abi.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Loads the library at run time and holds its entry points as typed function pointers. The load
// method opens the library first and then looks up each name through the handle, so no pointer can
// be used before it has run. The handle is not closed here, and the library with whatever it keeps
// in memory can outlast a single test.
struct SimLibrary {
    PFN_InfoMgrInitStatus init = nullptr;
    PFN_InfoMgrOpenObject open = nullptr;
    PFN_InfoMgrCloseObject close = nullptr;
    PFN_InfoMgrEnumObject enumerate = nullptr;
    PFN_InfoMgrGetObjectInfo info = nullptr;
    PFN_InfoMgrSetObjectInfo set = nullptr;
    PFN_InfoMgrControlObject control = nullptr;
    // Writes the log rows the library keeps back, before the log is read.
    void (*flushLog)() = nullptr;
    void* handle = nullptr;

    // The pointer type is taken from the member passed in, and the cast cannot check it against
    // the library: a wrong type in the member would show only when the function is called.
    template <class F>
    void bind(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle, name));
        ASSERT_NE(f, nullptr) << name;
    }
    void load() {
        handle = dlopen(InfoMgr::kLibraryName, RTLD_LAZY);
        ASSERT_NE(handle, nullptr) << dlerror();
        bind(init, "InfoMgrInitStatus");
        bind(open, "InfoMgrOpenObject");
        bind(close, "InfoMgrCloseObject");
        bind(enumerate, "InfoMgrEnumObject");
        bind(info, "InfoMgrGetObjectInfo");
        bind(set, "InfoMgrSetObjectInfo");
        bind(control, "InfoMgrControlObject");
        bind(flushLog, "KdxSimFlushRequestLog");
    }
};

// The record keeps raw pointers to the buffers used for the call. In a copy of the answer they
// still point at the original's buffers, so read data and sense from the answer itself and not
// through the record.
struct BmicAnswer {
    IMSTATUS status = 0;
    _INFOMGR_BMIC_REQUEST record{};
    std::vector<uint8_t> data;
    uint8_t sense[32] = {};
    // Fixed-format sense data: the key is the low four bits of byte 2, and the additional code is
    // byte 12. Both are 0 when no sense was written.
    uint8_t senseKey() const { return sense[2] & 0x0F; }
    uint8_t asc() const { return sense[12]; }
};

struct ScsiAnswer {
    IMSTATUS status = 0;
    uint8_t scsiStatus = 0;
    std::vector<uint8_t> data;
    uint8_t sense[32] = {};
    uint8_t senseKey() const { return sense[2] & 0x0F; }
    uint8_t asc() const { return sense[12]; }
};

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The value is
// taken in the host's byte order, and offset plus the size of T must lie within the data, which is
// not checked.
template <class T>
T field(const std::vector<uint8_t>& data, size_t offset) {
    T value{};
    std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

inline std::string textAt(const std::vector<uint8_t>& data, size_t offset, size_t length) {
    std::string text(reinterpret_cast<const char*>(data.data() + offset), length);
    // Without a terminator the whole length is kept, so a field filled to its last byte is still
    // read correctly.
    return text.substr(0, text.find('\0'));
}

// Bits count from the lowest of each byte: bit 10 is bit 2 of the map's second byte.
inline bool bitSet(const std::vector<uint8_t>& data, size_t mapOffset, unsigned bit) {
    return (data[mapOffset + bit / 8] >> (bit % 8)) & 1;
}

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char pattern[] = "/tmp/kdxsim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_dbPath = m_dir + "/state.db";
        setenv("KDXSIM_DB", m_dbPath.c_str(), 1);
        // Removes the topology that an earlier case in the same process may have set; useTopology
        // then names the one for this case.
        unsetenv("KDXSIM_TOPOLOGY");
        m_lib.load();
    }

    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }

    void useTopology(const std::string& name) {
        // Set before init is called, so that the name is in the environment when the library
        // starts on this case's state.
        setenv("KDXSIM_TOPOLOGY", (std::string(KDXSIM_TOPOLOGY_DIR) + "/" + name + ".json").c_str(), 1);
        ASSERT_EQ(m_lib.init(), 0u);
    }

    // Replaces the whole state with another topology, as `kdxsim load` does between runs.
    void loadTopology(const std::string& name) {
        ASSERT_EQ(runCli("load " + std::string(KDXSIM_TOPOLOGY_DIR) + "/" + name + ".json"), 0) << name;
    }

    std::vector<IMHANDLE> children(IMHANDLE parent, uint32_t code) {
        std::vector<IMHANDLE> found;
        for (uint32_t index = 0;; ++index) {
            IMHANDLE child = nullptr;
            IMSTATUS status = m_lib.enumerate(parent, code, index, &child, 0, 0);
            // This status is the normal end. Another failure is reported and ends the walk with
            // the children found so far, and the limit of 1000 keeps a listing that never ends
            // from hanging the test.
            if (status == InfoMgr::kStatusNoMoreObjects) break;
            EXPECT_EQ(status, 0u);
            if (status != 0 || index > 1000) break;
            found.push_back(child);
        }
        return found;
    }

    IMHANDLE root(uint32_t objectClass) {
        IMHANDLE handle = nullptr;
        EXPECT_EQ(m_lib.open(nullptr, objectClass, &handle, 0, 0), 0u);
        return handle;
    }

    IMHANDLE firstLocalController() {
        auto controllers = children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices);
        return controllers.empty() ? nullptr : controllers.front();
    }

    template <class Record>
    IMSTATUS read(IMHANDLE handle, uint32_t code, Record& record) {
        uint32_t size = sizeof(Record);
        std::memset(&record, 0, sizeof(Record));
        IMSTATUS status = m_lib.info(handle, code, 0, &record, &size);
        if (status == 0) {
            // Suits records of a fixed size only. A successful answer of another length is
            // reported as a test failure, while a failed call is left to the caller.
            EXPECT_EQ(size, sizeof(Record));
        }
        return status;
    }

    BmicAnswer bmic(IMHANDLE controller, uint8_t opcode, uint32_t detail, uint16_t unit, uint32_t length,
                    uint32_t direction = InfoMgr::kDirectionFromDevice) {
        BmicAnswer answer;
        // The vector gets its full size before its address goes into the record; resizing it later
        // could leave the record pointing at freed memory. Bytes that the reply does not reach
        // stay 0.
        answer.data.assign(length, 0);
        auto& r = answer.record;
        r.bOpcode = opcode;
        r.dwDetail = detail;
        r.wUnit = unit;
        r.pBuffer = answer.data.data();
        r.dwBufferLength = length;
        r.pSenseBuffer = answer.sense;
        r.dwSenseLength = sizeof(answer.sense);
        uint32_t size = sizeof(r);
        // The returned status is the library's own. What the controller answered is in the
        // record's command and SCSI status, so callers have to look at both.
        answer.status = m_lib.control(controller, InfoMgr::kControlBmic, direction, &r, &size, nullptr, 0);
        return answer;
    }

    // A command that sends `bytes` to the controller.
    BmicAnswer bmicWrite(IMHANDLE controller, uint8_t opcode, uint32_t detail, uint16_t unit,
                         const std::vector<uint8_t>& bytes) {
        BmicAnswer answer;
        answer.data = bytes;
        auto& r = answer.record;
        r.bOpcode = opcode;
        r.dwDetail = detail;
        r.wUnit = unit;
        r.pBuffer = answer.data.data();
        r.dwBufferLength = static_cast<uint32_t>(answer.data.size());
        r.pSenseBuffer = answer.sense;
        r.dwSenseLength = sizeof(answer.sense);
        uint32_t size = sizeof(r);
        answer.status =
            m_lib.control(controller, InfoMgr::kControlBmic, InfoMgr::kDirectionToDevice, &r, &size, nullptr, 0);
        return answer;
    }

    // A command to a device behind a controller: its index in the detail's top byte and the
    // unit's high byte, or in the detail's low byte where a storage system's controller takes
    // the identify command byte-reversed.
    BmicAnswer deviceBmic(IMHANDLE controller, uint8_t opcode, uint32_t index, uint32_t length, bool reversed = false) {
        // Index 0x0105 gives detail 0x05000000 and unit 0x0100. With reversed set, the detail is
        // 0x05 and the unit stays the same.
        const uint32_t detail = reversed ? (index & 0xFFu) : (index & 0xFFu) << 24;
        return bmic(controller, opcode, detail, static_cast<uint16_t>(index & 0xFF00u), length);
    }

    ScsiAnswer scsi(IMHANDLE handle, uint32_t code, std::vector<uint8_t> cdb, uint32_t direction,
                    std::vector<uint8_t> buffer, const uint8_t* busAddress = nullptr) {
        ScsiAnswer answer;
        answer.data = std::move(buffer);
        _INFOMGR_PASSTHRU_REQUEST record{};
        if (busAddress) std::memcpy(record.bBusAddress, busAddress, 8);
        // The pass-through record contains a plain SCSI request, so both forms are filled in
        // through this one reference. Whether a bus address was given then decides which pointer
        // and size the library gets.
        _INFOMGR_SCSI_REQUEST& r = record.request;
        r.pCdb = cdb.data();
        r.bCdbLength = static_cast<uint8_t>(cdb.size());
        r.pBuffer = answer.data.empty() ? nullptr : answer.data.data();
        r.dwBufferLength = static_cast<uint32_t>(answer.data.size());
        r.pSenseBuffer = answer.sense;
        r.dwSenseLength = sizeof(answer.sense);
        uint32_t size = busAddress ? sizeof(record) : sizeof(r);
        answer.status =
            m_lib.control(handle, code, direction, busAddress ? static_cast<void*>(&record) : &r, &size, nullptr, 0);
        answer.scsiStatus = r.bScsiStatus;
        return answer;
    }

    // Every controller the library reaches: the local ones, then the storage systems' controllers
    // behind them, then those behind the fibre host bus adapters (once per path).
    std::vector<IMHANDLE> everyController() {
        std::vector<IMHANDLE> found = children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices);
        // The number is fixed before the loop because found grows inside it: storage systems'
        // controllers are added but not asked for remote devices themselves. Indexing stays valid
        // when push_back moves the elements.
        const size_t local = found.size();
        for (size_t i = 0; i < local; ++i)
            for (IMHANDLE remote : children(found[i], InfoMgr::kEnumRemoteDevices)) found.push_back(remote);
        for (IMHANDLE hba : children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices))
            for (IMHANDLE remote : children(hba, InfoMgr::kEnumRemoteDevices)) found.push_back(remote);
        return found;
    }

    // The controller serial number, as the subsystem record reports it.
    std::string serialOf(IMHANDLE controller) {
        BmicAnswer a = bmic(controller, 0x66, 0, 0, 1536);
        // A refused request gives an empty string, so the search by serial passes over that
        // controller and goes on.
        return a.status == 0 && a.record.bScsiStatus == 0 ? textAt(a.data, 44, 32) : std::string();
    }

    IMHANDLE controllerWithSerial(const std::string& serial) {
        // A controller reached by several paths is returned by the first one. Each controller
        // tried on the way is sent a request.
        for (IMHANDLE c : everyController())
            if (serialOf(c) == serial) return c;
        ADD_FAILURE() << "no controller " << serial;
        return nullptr;
    }

    static nlohmann::json topologyJson(const std::string& name) {
        std::ifstream in(std::string(KDXSIM_TOPOLOGY_DIR) + "/" + name + ".json");
        return nlohmann::json::parse(in);
    }

    // Runs a query on the state database and returns the first column of each row as text.
    std::vector<std::string> query(const std::string& sql) {
        // Rows still held back by the library would be missing from the result, so they are
        // written before the database is opened.
        if (m_lib.flushLog) m_lib.flushLog();
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(m_dbPath.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // The statement stays null when the query does not compile, and the loop is then skipped.
        // Each text is copied into a string at once, because SQLite may release it at the next
        // step.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            rows.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    int runCli(const std::string& arguments) {
        // The result is what std::system returns, not the plain exit code (on Linux an exit code
        // of 1 comes back as 256), so compare it only with 0. The shell splits the arguments at
        // spaces, and the variable in front points the tool at the same state as the loaded
        // library.
        return std::system(("KDXSIM_DB=" + m_dbPath + " " + KDXSIM_CLI + " " + arguments + " >/dev/null 2>&1").c_str());
    }

    SimLibrary m_lib;
    std::string m_dir;
    std::string m_dbPath;
};
