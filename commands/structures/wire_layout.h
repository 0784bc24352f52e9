// Machinery behind the controller's wire structures.
//
// Every structure is written once, as a member list macro:
//
//   #define KDX_WIRE_MEMBERS_NAME(F, A)  F(offset, member, KIND) A(offset, member, KIND, elements) ...
//
// KIND is BYTE, WORD, DWORD, QWORD, CHAR, RESERVED or the name of a structure
// defined before. KDX_WIRE_STRUCTURE(NAME, size) then produces from that one
// list the packed struct _NAME, a static_assert on its size and on the offset
// of every member, and its layout rows (LayoutOf<_NAME>::layout), so the
// struct and its description cannot drift apart.
//
// Buffers are little-endian as the controller transfers them; numbers may sit
// at unaligned offsets, so copy them out with memcpy rather than through a
// pointer to the member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace ControllerStructures {

// What a member holds; for numbers the element width decides the byte swap.
enum class MemberKind : std::uint8_t { Byte, Word, Dword, Qword, Char, Reserved, Structure, Opaque };

struct StructureLayout;

struct MemberLayout {
    const char* name;
    std::uint32_t offset;
    std::uint32_t size;  // bytes of the whole member, all elements
    const char* typeWord;
    MemberKind kind;
    std::uint32_t elementWidth;
    const StructureLayout* nested;  // the element's layout when kind is Structure

    constexpr std::uint32_t elementCount() const { return size / elementWidth; }
};

struct StructureLayout {
    const char* name;
    std::uint32_t size;
    const MemberLayout* members;
    std::uint32_t memberCount;

    constexpr const MemberLayout* begin() const { return members; }
    constexpr const MemberLayout* end() const { return members + memberCount; }
};

// Specialised by KDX_WIRE_STRUCTURE for every wire structure.
template <class Structure>
struct LayoutOf;

// Members looked up by name, in constant expressions, so a misspelt name does not build. A path
// names a member, or "member.inner" a member of a nested structure.
constexpr std::size_t segmentLength(const char* path) {
    std::size_t length = 0;
    while (path[length] != '\0' && path[length] != '.') ++length;
    return length;
}

constexpr bool nameIs(const char* name, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (name[i] != text[i]) return false;
    }
    return name[length] == '\0';
}

constexpr const MemberLayout& memberNamed(const StructureLayout& layout, const char* name, std::size_t length) {
    for (const MemberLayout& member : layout) {
        if (nameIs(member.name, name, length)) return member;
    }
    throw std::logic_error("no member of that name");
}

constexpr const MemberLayout& memberNamed(const StructureLayout& layout, const char* name) {
    return memberNamed(layout, name, segmentLength(name));
}

// The member of a wire structure by name, as memberOf<_NAME>("member").
template <class Structure>
constexpr const MemberLayout& memberOf(const char* name) {
    return memberNamed(LayoutOf<Structure>::layout, name);
}

namespace Kinds {

template <class Element, MemberKind Kind>
struct Number {
    using type = Element;
    static constexpr MemberKind memberKind = Kind;
    static constexpr const StructureLayout* nested = nullptr;
};

struct Kind_BYTE : Number<std::uint8_t, MemberKind::Byte> {
    static constexpr const char* word = "BYTE";
    static constexpr const char* arrayWord = "BYTE []";
};
struct Kind_WORD : Number<std::uint16_t, MemberKind::Word> {
    static constexpr const char* word = "WORD";
    static constexpr const char* arrayWord = "WORD []";
};
struct Kind_DWORD : Number<std::uint32_t, MemberKind::Dword> {
    static constexpr const char* word = "DWORD";
    static constexpr const char* arrayWord = "DWORD []";
};
struct Kind_QWORD : Number<std::uint64_t, MemberKind::Qword> {
    static constexpr const char* word = "QWORD";
    static constexpr const char* arrayWord = "QWORD []";
};
struct Kind_CHAR : Number<char, MemberKind::Char> {
    static constexpr const char* word = "char";
    static constexpr const char* arrayWord = "char []";
};
struct Kind_RESERVED : Number<std::uint8_t, MemberKind::Reserved> {
    static constexpr const char* word = "RESERVED";
    static constexpr const char* arrayWord = "RESERVED []";
};

}  // namespace Kinds
}  // namespace ControllerStructures

// Kind tokens are pasted, never expanded, so a BYTE or WORD macro elsewhere cannot change them.
#define KDX_WIRE_DECLARE_FIELD(off, m, k) ::ControllerStructures::Kinds::Kind_##k::type m;
#define KDX_WIRE_DECLARE_ARRAY(off, m, k, n) ::ControllerStructures::Kinds::Kind_##k::type m[n];

#define KDX_WIRE_ASSERT_FIELD(off, m, k) static_assert(offsetof(Self, m) == (off), "offset of " #m);
#define KDX_WIRE_ASSERT_ARRAY(off, m, k, n) static_assert(offsetof(Self, m) == (off), "offset of " #m);

#define KDX_WIRE_FIELD_ROW(off, m, k)                                       \
    MemberLayout{#m,                                                        \
                 static_cast<std::uint32_t>(offsetof(Self, m)),             \
                 static_cast<std::uint32_t>(sizeof(Self::m)),               \
                 Kinds::Kind_##k::word,                                     \
                 Kinds::Kind_##k::memberKind,                               \
                 static_cast<std::uint32_t>(sizeof(Kinds::Kind_##k::type)), \
                 Kinds::Kind_##k::nested},
#define KDX_WIRE_ARRAY_ROW(off, m, k, n)                                    \
    MemberLayout{#m,                                                        \
                 static_cast<std::uint32_t>(offsetof(Self, m)),             \
                 static_cast<std::uint32_t>(sizeof(Self::m)),               \
                 Kinds::Kind_##k::arrayWord,                                \
                 Kinds::Kind_##k::memberKind,                               \
                 static_cast<std::uint32_t>(sizeof(Kinds::Kind_##k::type)), \
                 Kinds::Kind_##k::nested},

#define KDX_WIRE_STRUCTURE(NAME, SIZE)                                                             \
    _Pragma("pack(push, 1)") struct _##NAME {                                                      \
        KDX_WIRE_MEMBERS_##NAME(KDX_WIRE_DECLARE_FIELD, KDX_WIRE_DECLARE_ARRAY)                    \
    };                                                                                             \
    _Pragma("pack(pop)") static_assert(sizeof(_##NAME) == (SIZE), "size of " #NAME);               \
    namespace ControllerStructures {                                                               \
    namespace Layouts_##NAME {                                                                     \
        using Self = ::_##NAME;                                                                    \
        KDX_WIRE_MEMBERS_##NAME(KDX_WIRE_ASSERT_FIELD,                                             \
                                KDX_WIRE_ASSERT_ARRAY) inline constexpr MemberLayout members[] = { \
            KDX_WIRE_MEMBERS_##NAME(KDX_WIRE_FIELD_ROW, KDX_WIRE_ARRAY_ROW)};                      \
    }                                                                                              \
    template <>                                                                                    \
    struct LayoutOf<::_##NAME> {                                                                   \
        static constexpr StructureLayout layout{                                                   \
            #NAME, static_cast<std::uint32_t>(sizeof(::_##NAME)), Layouts_##NAME::members,         \
            static_cast<std::uint32_t>(sizeof(Layouts_##NAME::members) / sizeof(MemberLayout))};   \
    };                                                                                             \
    namespace Kinds {                                                                              \
    struct Kind_##NAME {                                                                           \
        using type = ::_##NAME;                                                                    \
        static constexpr MemberKind memberKind = MemberKind::Structure;                            \
        static constexpr const char* word = #NAME;                                                 \
        static constexpr const char* arrayWord = #NAME " []";                                      \
        static constexpr const StructureLayout* nested = &LayoutOf<::_##NAME>::layout;             \
    };                                                                                             \
    }                                                                                              \
    }
