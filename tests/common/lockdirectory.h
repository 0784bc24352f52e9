// A private directory of lock files for one test, so that its names get keys
// of their own. Semaphore sets of its files are removed with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kdxtest {

class LockDirectory {
public:
    LockDirectory() {
        char pattern[] = "/tmp/kdxlocks.XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = std::string(made ? made : "/nonexistent") + "/";
        // Processes that drop their rights must still reach the files.
        chmod(m_path.c_str(), 0755);
    }
    ~LockDirectory() {
        for (const std::string& file : m_files) {
            key_t fileKey = ftok(file.c_str(), 0);
            if (fileKey != -1) removeSet(fileKey);
            unlink(file.c_str());
        }
        for (const std::string& spare : m_spares) unlink(spare.c_str());
        rmdir(m_path.c_str());
    }

    // The value for KDXXE_LOCK_FILES_DIR, with its trailing "/".
    const std::string& path() const { return m_path; }

    // Creates the lock file of a name (below the directory). A file whose key
    // already has a set elsewhere is made again, so the key is the test's own.
    std::string createFile(const std::string& fileName) {
        std::string file = m_path + fileName;
        for (int attempt = 0; attempt < 20; ++attempt) {
            int descriptor = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
            EXPECT_GE(descriptor, 0) << file;
            close(descriptor);
            if (semget(ftok(file.c_str(), 0), 1, 0) < 0) break;
            std::string spare = file + ".taken" + std::to_string(attempt);
            rename(file.c_str(), spare.c_str());
            m_spares.push_back(spare);
        }
        m_files.push_back(file);
        return file;
    }
    void createFiles(const std::vector<std::string>& names) {
        for (const std::string& name : names) createFile(name);
    }

    key_t key(const std::string& name) const { return ftok((m_path + name).c_str(), 0); }

    // Uses the directory for the names of this process (call before any key
    // is derived).
    void use() const { setenv("KDXXE_LOCK_FILES_DIR", m_path.c_str(), 1); }

    static void removeSet(key_t setKey) {
        int id = semget(setKey, 1, 0);
        if (id >= 0) semctl(id, 0, IPC_RMID);
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
    std::vector<std::string> m_spares;  // kept so that new files get new inodes
};

inline bool setExists(key_t setKey) { return semget(setKey, 1, 0) >= 0; }

// Value of semaphore 0 of the set of a key; -1 when there is no set.
inline int semaphoreValue(key_t setKey) {
    int id = semget(setKey, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

// Processes waiting for the value to rise (GETNCNT) or to be 0 (GETZCNT).
inline int waiters(key_t setKey, int command) {
    int id = semget(setKey, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, command);
}

}  // namespace kdxtest
