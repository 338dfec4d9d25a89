#pragma once
// EGL::IUpgradableBuilding: a building that can be raised through upgrade
// levels, as the players' upgrade managers reach it.  The economy's
// upgradable buildings implement it; their test and their start carry the
// checks, the payment and the feedback of an upgrade.

#include <cstdint>

namespace EGL {

class IUpgradableBuilding {
public:
    virtual ~IUpgradableBuilding() = default;
    // Whether an upgrade may start now: its level is below the type's
    // maximum, nothing bars it, and it is forced or the building is ready.
    // The first argument is ignored.
    virtual bool CanStartUpgrade(int32_t kind, bool force) const = 0;
    // Begins the upgrade (kind 0).
    virtual void StartUpgrade(int32_t kind) = 0;
};

}  // namespace EGL
