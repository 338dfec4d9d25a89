#pragma once
// Named arrays of numbers or strings that frames and geometries carry, as
// exported by the modelling tool ("effect=...", "alphablendmode=...").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Kit {

enum class UserDataFormat : uint32_t { Int = 1, Real = 2, String = 3 };

struct UserDataArray {
    std::string name;
    UserDataFormat format = UserDataFormat::String;
    std::vector<int32_t> ints;
    std::vector<float> reals;
    std::vector<std::string> strings;

    int Count() const;
};

class UserDataArrays {
public:
    int Count() const { return static_cast<int>(m_Arrays.size()); }
    UserDataArray* Get(int index);
    const UserDataArray* Get(int index) const;
    UserDataArray* Find(std::string_view name);
    // A new array of `count` zero or empty elements; answers its index.
    int Add(std::string name, UserDataFormat format, int count);
    void Clear() { m_Arrays.clear(); }

private:
    std::vector<UserDataArray> m_Arrays;
};

}  // namespace Platform::Kit
