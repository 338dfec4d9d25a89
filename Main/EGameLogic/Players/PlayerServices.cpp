#include "EGameLogic/Players/PlayerServices.h"

#include "EGameLogic/Props/LogicProperties.h"

namespace EGL {
namespace {

IPlayerServices g_NeutralPlayerServices;
IPlayerServices* g_PlayerServices = nullptr;

}  // namespace

const CLogicProperties& IPlayerServices::GetLogicProperties() const {
    static const CLogicProperties s_Defaults;
    return s_Defaults;
}

IPlayerServices& GetPlayerServices() {
    return g_PlayerServices != nullptr ? *g_PlayerServices : g_NeutralPlayerServices;
}

IPlayerServices* SetPlayerServices(IPlayerServices* services) {
    IPlayerServices* previous = g_PlayerServices;
    g_PlayerServices = services;
    return previous;
}

}  // namespace EGL
