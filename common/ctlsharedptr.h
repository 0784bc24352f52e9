// Common::shared_ptr: shared ownership with a plain, non-atomic count.
#pragma once

#include <cstdint>

// GCC 12's use-after-free analysis cannot follow a shared count across
// inlined copies and reports paths that no caller can take; ASan checks the
// real thing in the sanitizer build.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace Common {

// Shared ownership with a plain, non-atomic count. Every pointer owns a
// count cell, also one that holds null. Pointers made from the same raw
// pointer form unrelated groups; only one of them may end up deleting it.
template <class T>
class shared_ptr {
public:
    typedef std::int32_t Count;

    explicit shared_ptr(T* object = nullptr) : m_object(object), m_count(new Count(1)) {}

    shared_ptr(const shared_ptr& other) noexcept : m_object(other.m_object), m_count(other.m_count) { ++*m_count; }

    ~shared_ptr() { dispose(); }

    shared_ptr& operator=(const shared_ptr& other) {
        share(other.m_object, other.m_count);
        return *this;
    }

    // Joins the group of count cell `count`, which holds `object`.
    void share(T* object, Count* count) {
        if (m_count == count) return;
        // Join first: leaving the old group may destroy the pointer we were
        // given (for instance when the old object holds it).
        ++*count;
        dispose();
        m_object = object;
        m_count = count;
    }

    // Leaves the group; the last member deletes the object and the cell.
    void dispose() {
        if (--*m_count == 0) {
            if (m_object) destroy(m_object);
            delete m_count;
        }
    }

    // Gives the object up without deleting it; the cell stays.
    void releaseWithNoDeletion() { m_object = nullptr; }

    T* get() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    T* operator->() const noexcept { return m_object; }
    long use_count() const noexcept { return *m_count; }

    bool operator==(const shared_ptr& other) const { return m_object == other.m_object; }
    bool operator!=(const shared_ptr& other) const { return m_object != other.m_object; }

private:
    static void destroy(T* object) {
        static_assert(sizeof(T) > 0, "the object type must be complete where it is deleted");
        delete object;
    }

    T* m_object;
    Count* m_count;
};

}  // namespace Common

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
