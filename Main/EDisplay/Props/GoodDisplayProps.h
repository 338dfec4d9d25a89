#pragma once
// Display props of the goods: ED::CDisplayGoodProps (the model that shows a
// good) and the display's goods table ED::CGoodsProps by good type ID.
// Only the data is kept here.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
}

namespace ED {

class CDisplayGoodProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x19851470u;

    uint32_t Model = 0;  // model ID

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class CGoodsProps {
public:
    CGoodsProps() = default;
    CGoodsProps(const CGoodsProps&) = delete;
    CGoodsProps& operator=(const CGoodsProps&) = delete;

    // No serialized members.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetGoodTypeIDManager() const { return m_IDManager; }
    void SetGoodTypeIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }

    // The props by good type ID (not owned).
    void AppendGoodProps(CDisplayGoodProps* props) { m_Goods.push_back(props); }
    void ClearGoodProps() { m_Goods.clear(); }
    uint32_t GetGoodCount() const { return static_cast<uint32_t>(m_Goods.size()); }
    // Null for an ID beyond the list.
    const CDisplayGoodProps* GetGoodProps(uint32_t goodType) const {
        return goodType < m_Goods.size() ? m_Goods[goodType] : nullptr;
    }

private:
    Tw::CIDManager* m_IDManager = nullptr;
    std::vector<CDisplayGoodProps*> m_Goods;
};

}  // namespace ED
