/*
 * Looks goods up by ID and keeps two indexes over them. The props are appended first; IndexGoods
 * must run after that to fill the well-known IDs and the category lists. Producer lists are filled
 * one good at a time by GetProducerTypes, which needs the goods ID manager and an entity type
 * source, and they are dropped again by clearing or reindexing.
 */
#include "EGameLogic/Props/GoodsProps.h"

#include "EGameLogic/Props/GoodProps.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& GoodsPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

}  // namespace

void CGoodsProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    GoodsPropsTable().Serialize(serializer, this);
}

void CGoodsProps::ClearGoodProps() {
    m_Goods.clear();
    m_Categories.clear();
    m_Producers.clear();
}

const CGoodProps& CGoodsProps::GetGoodProps(uint32_t goodType) const {
    static const CGoodProps s_Default;
    // A null slot inside the list gets the shared default too, just like an ID past the end.
    if (goodType < m_Goods.size() && m_Goods[goodType] != nullptr) return *m_Goods[goodType];
    return s_Default;
}

void CGoodsProps::IndexGoods() {
    m_Gold = m_Stone = m_Wood = m_Information = 0;
    if (m_IDManager != nullptr) {
        m_Gold = m_IDManager->GetIDByName("G_Gold");
        m_Stone = m_IDManager->GetIDByName("G_Stone");
        m_Wood = m_IDManager->GetIDByName("G_Wood");
        m_Information = m_IDManager->GetIDByName("G_Information");
    }
    m_Categories.clear();
    for (uint32_t goodType = 0; goodType < m_Goods.size(); ++goodType) {
        const CGoodProps* props = m_Goods[goodType];
        if (props == nullptr) continue;
        // Categories are numbers of the good category ID manager, which
        // bounds them.
        const uint32_t category = props->GoodCategory;
        // With three lists present, category 5 grows the table to six. Widening to size_t first
        // keeps the + 1 from wrapping at the largest 32-bit number.
        if (category >= m_Categories.size()) m_Categories.resize(size_t{category} + 1);
        m_Categories[category].push_back(goodType);
    }
    m_Producers.clear();
}

const std::vector<uint32_t>& CGoodsProps::GetGoodTypesOfCategory(uint32_t goodCategory) const {
    static const std::vector<uint32_t> s_Empty;
    return goodCategory < m_Categories.size() ? m_Categories[goodCategory] : s_Empty;
}

const std::vector<uint32_t>& CGoodsProps::GetProducerTypes(uint32_t goodType) {
    static const std::vector<uint32_t> s_Empty;
    Tw::CIDManager* entityTypes = m_EntityTypes != nullptr ? m_EntityTypes->GetEntityTypeIDManager() : nullptr;
    if (m_IDManager == nullptr || entityTypes == nullptr) return s_Empty;
    // Only numbers the goods ID manager can hand out get a list.
    if (goodType >= m_IDManager->GetNumberOfIDs()) return s_Empty;
    // Growing the table can move the lists, so a reference returned earlier may end with a request
    // for a higher good type.
    if (goodType >= m_Producers.size()) m_Producers.resize(size_t{goodType} + 1);
    SProducerList& list = m_Producers[goodType];
    if (!list.Built) {
        // Marked before the search, so a good without producers is not searched again on each
        // request.
        list.Built = true;
        const uint32_t typeCount = entityTypes->GetNumberOfIDs();
        for (uint32_t type = 1; type < typeCount; ++type) {
            if (!entityTypes->IsValidID(type)) continue;
            // The cast gives null both for a type without props and for props that do not
            // implement the interface.
            const auto* building = dynamic_cast<const IProducedGoodProps*>(m_EntityTypes->GetEntityTypeLogicProps(type));
            if (building != nullptr && building->GetProducedGood() == goodType) list.Types.push_back(type);
        }
    }
    return list.Types;
}

}  // namespace EGL
