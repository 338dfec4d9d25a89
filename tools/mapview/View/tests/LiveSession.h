#pragma once
// A new map's session whose logic and display run together: entities of
// the sample types made on its logic, the camera close over one spot, and
// turns played one after the other (the logic's turn, the display's turn,
// a tenth of a second, a frame drawn).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"

namespace MapViewTest {

class CLiveSession {
public:
    // A new 33-node map, the camera looking straight down at (x, y) from
    // closest in; false with the reason in Error.
    bool Open(float x, float y) {
        if (!Session.OpenNew(33, 128, Error)) return false;
        MapView::SStrategyView view;
        view.LookAtX = x;
        view.LookAtY = y;
        view.Zoom = 0.0f;
        Session.PlaceStrategyCamera(view);
        return true;
    }

    EGL::CGameLogic& Logic() { return *Session.GetLogic(); }

    // A new entity of the sample type at (x, y); 0 when it could not be made.
    uint32_t Make(const char* type, float x, float y, int32_t player = 1) {
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::CLogicProperties::kEntityTypesKey);
        if (types == nullptr) return 0;
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, y);
        creator.PlayerID = player;
        return creator.EntityType != 0 ? Logic().CreateEntity(creator, true) : 0;
    }

    ::testing::AssertionResult Turns(int count) {
        for (int i = 0; i < count; ++i) {
            Logic().ExecuteTurn();
            Session.NextTurn();
            Session.Advance(0.1f);
            if (!Session.Frame(Picture, Error)) return ::testing::AssertionFailure() << Error.Reason;
        }
        return ::testing::AssertionSuccess();
    }

    // The display entity of a logic entity, as its display class.
    template <class T>
    static T* Shown(uint32_t id) {
        return dynamic_cast<T*>(ED::GetGlobalsLogic()->VisibleEntities->GetDisplayEntity(id));
    }

    MapView::CMapSession Session;
    MapView::SError Error;
    MapView::SPicture Picture;
};

}  // namespace MapViewTest
