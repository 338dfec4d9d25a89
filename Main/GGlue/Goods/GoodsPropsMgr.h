#pragma once
// GGlue::CGoodsPropsMgr: reads the good categories and the goods
// (Config\GoodCategories.xml, Config\Goods.xml and Config\GoodsEx.xml) into
// the logic's goods container and the display's goods table, one logic and
// one display props object per good type ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Props/GoodDisplayProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace EGL {
class CGoodProps;
}

namespace GGlue {

extern const char* const g_GoodsFileName;           // "Config\Goods.xml"
extern const char* const g_GoodsExFileName;         // "Config\GoodsEx.xml"
extern const char* const g_GoodCategoriesFileName;  // "Config\GoodCategories.xml"

class IGoodsPropsMgr {
public:
    virtual void Delete() = 0;
    virtual Tw::CIDManager* GetGoodTypeIDManager() const = 0;
    virtual Tw::CIDManager* GetGoodCategoryIDManager() const = 0;
    virtual EGL::CGoodsProps* GetLogicGoodsProps() = 0;
    virtual ED::CGoodsProps* GetDisplayGoodsProps() = 0;
    virtual void LoadGoods(const Tw::CStr& path, const Tw::CStr& extensionPath) = 0;
    virtual ~IGoodsPropsMgr() = default;
    // Writes the manager-wide blocks and every good (with its number) as a
    // complete goods file; the file that was there is replaced only once the
    // new one is complete.
    virtual void SaveGoods(const Tw::CStr& path) = 0;
};

class CGoodsPropsMgr final : public IGoodsPropsMgr {
public:
    // Creates the goods (key 0xD9EDD2FD) and good category (key 0xAF65A62D)
    // ID managers and publishes them.
    CGoodsPropsMgr();
    CGoodsPropsMgr(const CGoodsPropsMgr&) = delete;
    CGoodsPropsMgr& operator=(const CGoodsPropsMgr&) = delete;
    ~CGoodsPropsMgr() override;

    void Delete() override { delete this; }
    Tw::CIDManager* GetGoodTypeIDManager() const override { return m_GoodTypes.get(); }
    Tw::CIDManager* GetGoodCategoryIDManager() const override { return m_GoodCategories.get(); }
    EGL::CGoodsProps* GetLogicGoodsProps() override { return &m_LogicProps; }
    ED::CGoodsProps* GetDisplayGoodsProps() override { return &m_DisplayProps; }
    // Reads Config\GoodCategories.xml, then the base file and (when it
    // exists) the extension file; gives every good ID without data default
    // props (index 0 among them) and indexes the goods.
    void LoadGoods(const Tw::CStr& path, const Tw::CStr& extensionPath) override;
    void SaveGoods(const Tw::CStr& path) override;

    // The manager's member table: Logic and Display, both optional.
    void SerializeMembers(Tw::ISerializer& serializer);

private:
    struct SGoodPair {
        std::unique_ptr<EGL::CGoodProps> Logic;
        std::unique_ptr<ED::CDisplayGoodProps> Display;
    };

    std::unique_ptr<Tw::CIDManager> m_GoodTypes;
    std::unique_ptr<Tw::CIDManager> m_GoodCategories;
    EGL::CGoodsProps m_LogicProps;
    ED::CGoodsProps m_DisplayProps;
    std::vector<SGoodPair> m_Pairs;
};

// Null when the allocation fails.
IGoodsPropsMgr* CreateGoodsPropsMgr();

// The ID managers of the live goods manager (null without one).
Tw::CIDManager* GetGoodTypeIDManager();
Tw::CIDManager* GetGoodCategoryIDManager();

}  // namespace GGlue
