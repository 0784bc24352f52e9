// A raw buffer holding one controller structure, read and written member by member by name.
#pragma once

#include "common/ctllist.h"
#include "common/ctlstring.h"

class StructureProxy {
public:
    // The buffer is not owned and must outlive the proxy. A name the table does not hold gives a
    // proxy with no members and size 0.
    StructureProxy(const char* structure, unsigned char* buffer);

    unsigned int getStructureSize();
    // Pointers to the names stored in the table, valid for the whole process.
    Common::list<const char*> memberNameList() const;
    // Leaves the outputs untouched when the member is not in the structure.
    void MemberInfo(const char* member, Common::string& type, unsigned int& size, unsigned int& offset,
                    bool& isStructure) const;
    // The empty text when the member is not in the structure.
    Common::string read(const char* member) const;
    void Write(const char* member, const Common::string& text);

private:
    // Position of the member's entry in the table; false when the structure has no such member.
    bool findMember(const char* member, unsigned int& position) const;

    unsigned int m_structureIndex;
    unsigned char* m_buffer;
};
