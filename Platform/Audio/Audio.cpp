/*
 * Keeps the one installed sound system in a function-local static: Install replaces and destroys
 * the old one, Get fills an empty slot.
 */
#include "Platform/Audio/Audio.h"

namespace Platform::Audio {

namespace {
std::unique_ptr<ISystem>& Installed() {
    static std::unique_ptr<ISystem> system;
    return system;
}
}  // namespace

ISystem& Get() {
    std::unique_ptr<ISystem>& system = Installed();
    if (!system) system = CreateVirtual();
    return *system;
}

void Install(std::unique_ptr<ISystem> system) { Installed() = std::move(system); }

}  // namespace Platform::Audio
