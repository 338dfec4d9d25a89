#pragma once
// The entity tools over the sample map: the types' editor data read from
// the sample data's type files as the start-up reads them, the mouse over a
// map point, a fake camera that shows the map at a tenth of its size, and
// the tools' host without the editor (player 1, the property dialogs and
// the mouse capture recorded).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/EntityToolHost.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace EntityToolTest {

class CEntityToolTest : public UndoMapTest::CUndoMapTest {
protected:
    void SetUp() override {
        CUndoMapTest::SetUp();
        ReadSampleEditorData();
        m_SavedPick = SurfacePick;
        m_SavedMouse = MouseScreenPosition;
        m_SavedAlign = GetConfigManager().Get(ConfigAlignToGrid);
        GetConfigManager().Set(ConfigAlignToGrid, 0);
        m_SavedFilter = GetSelectionMark().GetCategoryFilter();
        GetSelectionMark().Clear();
        GetSelectionMark().SetCategoryFilter(0xBFFFE);
        SetMapModifiedMarker([this] { ++m_Modified; });
        SetToolPlayerSource([] { return 1; });
        SEntityToolHost& host = GetEntityToolHost();
        host.OpenProperties = [this](const std::vector<uint32_t>& ids) { m_Opened.push_back(ids); };
        host.CaptureMouse = [this](bool capture) { m_Captured = capture; };
        // The camera looks straight down: a pixel is ten map units.
        host.WorldToScreen = [](float x, float y, float, float& sx, float& sy) {
            sx = x / 10.0f;
            sy = y / 10.0f;
            return true;
        };
    }
    void TearDown() override {
        GetEntityToolHost() = SEntityToolHost();
        SetToolPlayerSource(nullptr);
        SetMapModifiedMarker(nullptr);
        GetSelectionMark().Clear();
        GetSelectionMark().SetCategoryFilter(m_SavedFilter);
        GetConfigManager().Set(ConfigAlignToGrid, m_SavedAlign);
        SetEntityGridSnappingOn(false);
        SetPlacementHeightOverride(-1);
        SurfacePick = m_SavedPick;
        MouseScreenPosition = m_SavedMouse;
        DeleteEntityTypeEditorData();
        CUndoMapTest::TearDown();
    }

    // Every type's "MapEditor" block from its file, as the start-up has
    // them read while the types load.
    static void ReadSampleEditorData() {
        CreateEntityTypeEditorData();
        const Tw::CIDManager* types = TypeDataInit().EntitiesProps->GetEntityTypeIDManager();
        for (uint32_t type = 1; type < types->GetNumberOfIDs(); ++type) {
            const std::string name = types->GetName(type).c_str();
            try {
                std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromFile(
                    *Tw::GetFileSystemMgr(), Tw::CStr(("Config\\Entities\\" + name + ".xml").c_str()), false, false));
                if (reader == nullptr) continue;
                reader->BeginOfBlock("root", 1, 1, 0);
                ReadEntityTypeEditorData(type, reader.get());
                reader->EndOfBlock();
            } catch (const Tw::CException&) {
                // A type without a file of its own has no editor data.
            }
        }
    }

    // The mouse over the map point (at a tenth of it on the screen).
    static void Over(float x, float y) {
        SurfacePick.X = x;
        SurfacePick.Y = y;
        SurfacePick.Hit = true;
        SurfacePick.HiResX = static_cast<int32_t>(std::floor(x / 100.0f + 0.5f));
        SurfacePick.HiResY = static_cast<int32_t>(std::floor(y / 100.0f + 0.5f));
        SurfacePick.LowResX = static_cast<int32_t>(std::floor(x / 400.0f + 0.5f));
        SurfacePick.LowResY = static_cast<int32_t>(std::floor(y / 400.0f + 0.5f));
        MouseScreenPosition.X = static_cast<int32_t>(x / 10.0f);
        MouseScreenPosition.Y = static_cast<int32_t>(y / 10.0f);
    }
    static EGL::CEntityCreator Describe(uint32_t id) {
        EGL::CEntityCreator creator;
        EXPECT_TRUE(FillCreatorFromEntity(creator, id)) << id;
        return creator;
    }
    // The map's entities of the type.
    static std::vector<uint32_t> OfType(const char* name) {
        const uint32_t type = Type(name);
        std::vector<uint32_t> ids;
        const EGL::CEntityManager* entities = EGL::GetEntityManager();
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities->GetSlot(slot).Item;
            if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == type) ids.push_back(entity->GetID());
        }
        return ids;
    }
    static std::vector<uint32_t> Selected() {
        std::vector<uint32_t> ids;
        GetSelectionMark().CopySelectionTo(ids);
        return ids;
    }

    int m_Modified = 0;
    std::vector<std::vector<uint32_t>> m_Opened;
    bool m_Captured = false;

private:
    SMousePick m_SavedPick;
    SMouseScreenPosition m_SavedMouse;
    uint32_t m_SavedAlign = 0;
    uint32_t m_SavedFilter = 0;
};

}  // namespace EntityToolTest
