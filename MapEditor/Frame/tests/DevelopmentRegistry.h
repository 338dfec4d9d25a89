#pragma once
// A registry that answers only the development-machine value, for the
// frame's tests of development machines and others.

#include <string>

#include "TwLib/System/Registry.h"

namespace EditorTest {

class CDevelopmentRegistry final : public Tw::IRegistryStore {
public:
    explicit CDevelopmentRegistry(bool development) : m_Development(development) {}
    bool QueryValue(Tw::ERegistryHive, const Tw::CStr&, const Tw::CStr& name, Tw::SRegistryValue& value) override {
        if (!m_Development || std::string(name.c_str()) != "DevelopmentMachine") return false;
        value.kind = 4;  // a 32-bit number
        value.data = {1, 0, 0, 0};
        return true;
    }
    bool SetValue(Tw::ERegistryHive, const Tw::CStr&, const Tw::CStr&, const Tw::SRegistryValue&) override { return false; }
    bool KeyExists(Tw::ERegistryHive, const Tw::CStr&) override { return false; }
    bool CreateKey(Tw::ERegistryHive, const Tw::CStr&) override { return false; }

private:
    bool m_Development;
};

}  // namespace EditorTest
