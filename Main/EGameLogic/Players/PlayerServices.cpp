/*
 * Keeps the one installed set of player services in a constant-initialised holder, hands it out,
 * swaps it on request, and lends default rules to services that override none.
 */
#include "EGameLogic/Players/PlayerServices.h"

#include "EGameLogic/Core/InstalledService.h"
#include "EGameLogic/Props/LogicProperties.h"

namespace EGL {
namespace {

constinit CInstalledService<IPlayerServices> g_PlayerServices;

}  // namespace

const CLogicProperties& IPlayerServices::GetLogicProperties() const {
    static const CLogicProperties s_Defaults;
    return s_Defaults;
}

IPlayerServices& GetPlayerServices() { return g_PlayerServices.Get(); }

IPlayerServices* SetPlayerServices(IPlayerServices* services) { return g_PlayerServices.Install(services); }

}  // namespace EGL
