/*
 * Keeps named arrays of one format each and finds them by index or by name. Add sizes just the
 * vector that matches the format, and Count reads that same vector. Pointers from Get and Find can
 * dangle after Add, which may move the arrays.
 */
#include "Platform/Kit/Scene/UserData.h"

namespace Platform::Kit {

int UserDataArray::Count() const {
    switch (format) {
        case UserDataFormat::Int: return static_cast<int>(ints.size());
        case UserDataFormat::Real: return static_cast<int>(reals.size());
        case UserDataFormat::String: return static_cast<int>(strings.size());
    }
    return 0;
}

UserDataArray* UserDataArrays::Get(int index) {
    return index >= 0 && index < Count() ? &m_Arrays[static_cast<size_t>(index)] : nullptr;
}

const UserDataArray* UserDataArrays::Get(int index) const {
    return index >= 0 && index < Count() ? &m_Arrays[static_cast<size_t>(index)] : nullptr;
}

UserDataArray* UserDataArrays::Find(std::string_view name) {
    // Add accepts a name twice; the first array with it is found.
    for (UserDataArray& a : m_Arrays) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

int UserDataArrays::Add(std::string name, UserDataFormat format, int count) {
    UserDataArray a;
    a.name = std::move(name);
    a.format = format;
    // A negative count gives an empty array; cast directly, it would become a huge size.
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    switch (format) {
        case UserDataFormat::Int: a.ints.assign(n, 0); break;
        case UserDataFormat::Real: a.reals.assign(n, 0.0f); break;
        case UserDataFormat::String: a.strings.assign(n, std::string()); break;
    }
    m_Arrays.push_back(std::move(a));
    return Count() - 1;
}

}  // namespace Platform::Kit
