#pragma once
// GGlue::CGlueWaterPropsMgr: reads the water types (Config\Water.xml and the
// add-on's Config\WaterTypesEx1.xml) into the logic's and the display's
// water props, one record of each per water type ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EGameLogic/Props/WaterTypeProps.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace GGlue {

constexpr uint32_t kWaterTypesIDManagerKey = 0xA24F7C94u;

extern const char* const g_WaterFileName;          // "Config\Water.xml"
extern const char* const g_WaterTypesExFileName;   // "Config\WaterTypesEx1.xml"

class IGlueWaterPropsMgr {
public:
    virtual void Delete() = 0;
    virtual Tw::CIDManager* GetWaterTypeIDManager() const = 0;
    virtual EGL::CWaterProps* GetLogicWaterProps() = 0;
    virtual ED::CWaterProps* GetDisplayWaterProps() = 0;
    virtual void LoadWater(const Tw::CStr& path) = 0;
    virtual ~IGlueWaterPropsMgr() = default;
};

class CGlueWaterPropsMgr final : public IGlueWaterPropsMgr {
public:
    // Creates the water type ID manager (key 0xA24F7C94) and publishes it.
    CGlueWaterPropsMgr();
    CGlueWaterPropsMgr(const CGlueWaterPropsMgr&) = delete;
    CGlueWaterPropsMgr& operator=(const CGlueWaterPropsMgr&) = delete;
    ~CGlueWaterPropsMgr() override;

    void Delete() override { delete this; }
    Tw::CIDManager* GetWaterTypeIDManager() const override { return m_WaterTypes.get(); }
    EGL::CWaterProps* GetLogicWaterProps() override { return &m_LogicProps; }
    ED::CWaterProps* GetDisplayWaterProps() override { return &m_DisplayProps; }
    // Reads the file ("root" with the manager members and the collection
    // "WaterTypes"), then, when it exists, Config\WaterTypesEx1.xml, whose top
    // element is the collection "WaterTypes" itself; the tables get one entry
    // per water type ID (at least one), the display records their derived
    // values.
    void LoadWater(const Tw::CStr& path) override;

    // The manager's member table: Logic and Display, both optional.
    void SerializeMembers(Tw::ISerializer& serializer);

    // One water type while reading: Freezes starts true, the display part
    // with its defaults.
    struct SWaterTypeRecord {
        EGL::CWaterTypeProps Logic;
        ED::CWaterTypeProps Display;

        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };

private:
    std::unique_ptr<Tw::CIDManager> m_WaterTypes;
    EGL::CWaterProps m_LogicProps;
    ED::CWaterProps m_DisplayProps;
    std::vector<SWaterTypeRecord> m_Reading;
};

// Null when the allocation fails.
IGlueWaterPropsMgr* CreateGlueWaterPropsMgr();

// The water type ID manager of the live water manager (null without one).
Tw::CIDManager* GetWaterTypeIDManager();

}  // namespace GGlue
