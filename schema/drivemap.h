#ifndef KDX_SCHEMA_DRIVEMAP_H
#define KDX_SCHEMA_DRIVEMAP_H

#include <vector>

// A drive-indexed bit map: bit i is bit i mod 8 of byte i / 8.
class DriveMap {
public:
    DriveMap() {}
    explicit DriveMap(unsigned int byteCount) : m_bytes(byteCount, 0) {}

    unsigned int size() const { return static_cast<unsigned int>(m_bytes.size()) * 8; }
    bool test(unsigned int i) const { return i < size() && (m_bytes[i / 8] & (1u << (i % 8))) != 0; }
    void reset(unsigned int i) {
        if (i < size()) m_bytes[i / 8] = static_cast<unsigned char>(m_bytes[i / 8] & ~(1u << (i % 8)));
    }
    unsigned int count() const {
        unsigned int n = 0;
        for (unsigned int i = 0; i < size(); ++i) n += test(i) ? 1 : 0;
        return n;
    }
    unsigned char* get() { return m_bytes.empty() ? 0 : &m_bytes[0]; }
    const unsigned char* get() const { return m_bytes.empty() ? 0 : &m_bytes[0]; }
    void ReadFrom(const unsigned char* p) {
        for (unsigned int i = 0; i < m_bytes.size(); ++i) m_bytes[i] = p[i];
    }
    bool operator==(const DriveMap& other) const { return m_bytes == other.m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

// Positions of physical drives, one bit per drive number.
class PhysicalDriveMap : public DriveMap {
public:
    PhysicalDriveMap() {}
    explicit PhysicalDriveMap(const unsigned int& n) : DriveMap((n + 7) / 8) {}
};

// Positions of logical drives, one bit per logical drive number.
class LogicalDriveMap : public DriveMap {
public:
    LogicalDriveMap() {}
    explicit LogicalDriveMap(const unsigned int& n) : DriveMap((n + 7) / 8) {}
};

#endif
