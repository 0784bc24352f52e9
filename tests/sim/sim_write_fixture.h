// Writes to a simulated controller, made by another process, as the product's next run would find
// them: each write runs in a child that ends before the test reads the state back.
#pragma once

#include "tests/sim/sim_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

class SimWriteFixture : public SimFixture {
protected:
    static constexpr int kRefused = 2;  // the child's exit status for a CHECK CONDITION

    BmicAnswer bmicWrite(IMHANDLE controller, uint8_t opcode, uint32_t detail, uint16_t unit,
                         std::vector<uint8_t> bytes, uint32_t direction = InfoMgr::kDirectionToDevice) {
        BmicAnswer answer;
        answer.data = std::move(bytes);
        auto& r = answer.record;
        r.bOpcode = opcode;
        r.dwDetail = detail;
        r.wUnit = unit;
        r.pBuffer = answer.data.empty() ? nullptr : answer.data.data();
        r.dwBufferLength = static_cast<uint32_t>(answer.data.size());
        r.pSenseBuffer = answer.sense;
        r.dwSenseLength = sizeof(answer.sense);
        uint32_t size = sizeof(r);
        answer.status = m_lib.control(controller, InfoMgr::kControlBmic, direction, &r, &size, nullptr, 0);
        return answer;
    }

    // Sends one write from a child process; returns 0 when the controller took it, kRefused when it
    // answered with an illegal request, anything else for a failure of the library.
    int writeInChild(const std::string& serial, uint8_t opcode, uint32_t detail, uint16_t unit,
                     const std::vector<uint8_t>& bytes, uint32_t direction = InfoMgr::kDirectionToDevice) {
        pid_t pid = fork();
        if (pid == 0) {
            IMHANDLE controller = controllerWithSerial(serial);
            if (!controller) _exit(10);
            BmicAnswer a = bmicWrite(controller, opcode, detail, unit, bytes, direction);
            if (a.status != 0) _exit(11);
            if (a.record.bScsiStatus == 0) _exit(0);
            _exit(a.senseKey() == 5 ? kRefused : 12);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    BmicAnswer readOf(const std::string& serial, uint8_t opcode, uint32_t length, uint32_t detail = 0,
                      uint16_t unit = 0) {
        BmicAnswer a = bmic(controllerWithSerial(serial), opcode, detail, unit, length);
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 0) << serial << " refused opcode " << int{opcode};
        return a;
    }

    // The record a read returns, cut to its size, as the product edits and writes it back.
    std::vector<uint8_t> sensed(const std::string& serial, uint8_t opcode, uint32_t length, uint32_t detail = 0) {
        BmicAnswer a = readOf(serial, opcode, length, detail);
        return a.data;
    }
};
