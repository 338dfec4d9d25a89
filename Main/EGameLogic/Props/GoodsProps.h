#pragma once
// EGL::CGoodsProps: the logic's goods container, indexed by good type ID,
// with the lists built on it: the goods of each good category, the numbers
// of four well-known goods, and (on request) the building types that produce
// a good.

#include <cstdint>
#include <vector>

namespace Tw {
class CIDManager;
class IObject;
class ISerializer;
}  // namespace Tw

namespace EGL {

class CGoodProps;

// What building props tell the goods container: the good the building
// produces.  EGL::CBuildingProps implements it; the producer search finds it
// on an entity type's logic props by a run-time class test.
class IProducedGoodProps {
public:
    virtual ~IProducedGoodProps() = default;
    virtual uint32_t GetProducedGood() const = 0;
};

// The entity types as the goods container sees them (the game logic's entity
// type ID manager and logic props).
class IEntityTypePropsSource {
public:
    virtual ~IEntityTypePropsSource() = default;
    // Null when there is none.
    virtual Tw::CIDManager* GetEntityTypeIDManager() const = 0;
    // The logic props of an entity type, null when there are none (also
    // beyond the table).
    virtual const Tw::IObject* GetEntityTypeLogicProps(uint32_t entityType) const = 0;
};

class CGoodsProps {
public:
    CGoodsProps() = default;
    CGoodsProps(const CGoodsProps&) = delete;
    CGoodsProps& operator=(const CGoodsProps&) = delete;

    // No serialized members of its own.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetGoodTypeIDManager() const { return m_IDManager; }
    void SetGoodTypeIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }

    // The props by good type ID (not owned); the goods manager appends them.
    void AppendGoodProps(CGoodProps* props) { m_Goods.push_back(props); }
    void ClearGoodProps();
    uint32_t GetGoodCount() const { return static_cast<uint32_t>(m_Goods.size()); }
    // A shared default props object for an ID beyond the list.
    const CGoodProps& GetGoodProps(uint32_t goodType) const;

    // After loading: finds "G_Gold", "G_Stone", "G_Wood" and "G_Information"
    // (0 when not defined), rebuilds the per-category lists and forgets the
    // producer lists.
    void IndexGoods();

    uint32_t GetGoldGoodType() const { return m_Gold; }
    uint32_t GetStoneGoodType() const { return m_Stone; }
    uint32_t GetWoodGoodType() const { return m_Wood; }
    uint32_t GetInformationGoodType() const { return m_Information; }

    // The good types of a category, in ID order; a shared empty list for a
    // category without a list.
    const std::vector<uint32_t>& GetGoodTypesOfCategory(uint32_t goodCategory) const;
    uint32_t GetCategoryListCount() const { return static_cast<uint32_t>(m_Categories.size()); }

    // The entity types whose building props produce the good, built on the
    // first request for that good and kept (not refreshed when the entity
    // types change).  A shared empty list without a good type ID manager or
    // without an entity type source with its ID manager.
    const std::vector<uint32_t>& GetProducerTypes(uint32_t goodType);
    void SetEntityTypeSource(const IEntityTypePropsSource* source) { m_EntityTypes = source; }

private:
    struct SProducerList {
        bool Built = false;
        std::vector<uint32_t> Types;
    };

    Tw::CIDManager* m_IDManager = nullptr;
    std::vector<CGoodProps*> m_Goods;
    uint32_t m_Gold = 0;
    uint32_t m_Stone = 0;
    uint32_t m_Wood = 0;
    uint32_t m_Information = 0;
    std::vector<std::vector<uint32_t>> m_Categories;
    std::vector<SProducerList> m_Producers;
    const IEntityTypePropsSource* m_EntityTypes = nullptr;
};

}  // namespace EGL
