// Common::Any: one value of any type, or nothing.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "common/conversion.h"
#include "common/ctlstring.h"

namespace Common {

// Holds one value of any type, or nothing. Copies clone the held value, but
// a held string, which nothing changes where it is held, is shared by its
// copies instead; values come back out only as their exact type.
class Any {
public:
    class ValueInterface {
    public:
        virtual ~ValueInterface() {}
        virtual const std::type_info& type() const = 0;
        virtual ValueInterface* clone() const = 0;
        virtual Common::string toString() const = 0;
        virtual bool operator==(const ValueInterface& other) const = 0;
        // Ends this holder's part in one Any: the last Any that shares it deletes it.
        virtual void release() const = 0;
    };

    template <class T>
    class Value : public ValueInterface {
    public:
        explicit Value(const T& value) : m_value(value) {}

        const std::type_info& type() const override { return typeid(T); }
        ValueInterface* clone() const override { return new Value(m_value); }
        Common::string toString() const override { return Conversion::toString(m_value); }
        bool operator==(const ValueInterface& other) const override {
            const Value* same = dynamic_cast<const Value*>(&other);
            return same && m_value == same->m_value;
        }

        void release() const override {
            if (--m_shares == 0) delete this;
        }

        const T& held() const { return m_value; }

    private:
        T m_value;
        // Not atomic, like a string's own count: a held string and its copies belong to one thread.
        mutable int m_shares = 1;
    };

    Any() : m_holder(nullptr) {}

    // Arrays are held as pointers to their elements: a text literal becomes
    // a const char*.
    template <class T>
    Any(const T& value) : m_holder(new Value<typename std::decay<const T>::type>(value)) {}

    Any(const Any& other) : m_holder(other.m_holder ? other.m_holder->clone() : nullptr) {}

    ~Any() {
        if (m_holder) m_holder->release();
    }

    Any& operator=(const Any& other) {
        if (this == &other) return *this;
        reset();
        if (other.m_holder) m_holder = other.m_holder->clone();
        return *this;
    }

    template <class T>
    Any& operator=(const T& value) {
        reset();
        m_holder = new Value<typename std::decay<const T>::type>(value);
        return *this;
    }

    // Empty Anys equal nothing, not even each other; values of different
    // types are never equal.
    bool operator==(const Any& other) const {
        if (!m_holder || !other.m_holder) return false;
        if (m_holder->type() != other.m_holder->type()) return false;
        return *m_holder == *other.m_holder;
    }

    bool operator!=(const Any& other) const { return !(*this == other); }

    Common::string toString() const { return m_holder ? m_holder->toString() : Common::string(""); }

    // The held value, read where it is held, when it is exactly a T; null otherwise.
    template <class T>
    const T* held() const {
        if (m_holder && m_holder->type() == typeid(T)) return &static_cast<const Value<T>*>(m_holder)->held();
        return nullptr;
    }

    // The held value when it is exactly a T, otherwise a value-initialised T.
    template <class T>
    T value() const {
        const T* own = held<T>();
        return own ? *own : T();
    }

    template <class T>
    operator T() const {
        return value<T>();
    }

private:
    // Leaves the Any empty first, so a failing allocation after it cannot
    // leave a dangling holder behind.
    void reset() {
        if (m_holder) m_holder->release();
        m_holder = nullptr;
    }

    ValueInterface* m_holder;
};

template <>
inline Any::ValueInterface* Any::Value<Common::string>::clone() const {
    ++m_shares;
    return const_cast<Value*>(this);
}

}  // namespace Common
