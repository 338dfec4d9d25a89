/*
 * Builds the logic's service objects together on the first request for any of them and hands out
 * pointers into that one holder. The holder belongs to the logic, so callers must not delete what
 * they get.
 */
#include "EGameLogic/Services/LogicServiceObjects.h"

#include "EGameLogic/GameLogic/GameLogic.h"

namespace EGL {

CLogicServiceObjects::CLogicServiceObjects(CGameLogic& logic) : Exploration(logic) {
    // Both sound objects keep using the holder's own Exploration member, so the holder must stay
    // at one address.
    EntitiesSound.SetExplorationQueries(&Exploration);
    Sound.SetExplorationQueries(&Exploration);
    Sound.SetSeasonsDisplay(logic.GetSeasonsDisplay());
}

CLogicServiceObjects& CGameLogic::GetServiceObjects() {
    // The member is still null while the constructor runs, so that constructor must not ask the
    // logic for a service object: it would start a second construction.
    if (m_ServiceObjects == nullptr) m_ServiceObjects = std::make_unique<CLogicServiceObjects>(*this);
    return *m_ServiceObjects;
}

IGUIInterface* CGameLogic::GetGUIInterface() { return &GetServiceObjects().GUI; }
IOPEInterface* CGameLogic::GetOPEInterface() { return &GetServiceObjects().OPE; }
IEntitiesDisplay* CGameLogic::GetEntitiesDisplay() { return &GetServiceObjects().EntitiesDisplay; }
IEffectsDisplay* CGameLogic::GetEffectsDisplay() { return &GetServiceObjects().EffectsDisplay; }
IEntitiesSound* CGameLogic::GetEntitiesSound() { return &GetServiceObjects().EntitiesSound; }
ISoundInterface* CGameLogic::GetSoundInterface() { return &GetServiceObjects().Sound; }

}  // namespace EGL
