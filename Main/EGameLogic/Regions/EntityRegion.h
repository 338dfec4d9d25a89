#pragma once
// EGL::CEntityRegion: the entities standing in one region of 3,200 x 3,200
// world units, one list per access category (not owned), each in insertion
// order (a removal moves the last entry into the gap).  A region of the
// global grid also counts the changes of the categories the display batches
// (ornaments; batched items and trees; speed trees), in itself and in the
// logic's region information.

#include <cstdint>
#include <vector>

namespace EGL {

class CEntity;
class CRegionInfo;

class CEntityRegion {
public:
    static constexpr uint32_t kListCount = 20;
    // A list shrinks to fit when a removal leaves more than this many
    // entries and less than half its capacity in use.
    static constexpr size_t kShrinkThreshold = 16;

    std::vector<CEntity*>& GetList(uint32_t category) { return m_Lists[category < kListCount ? category : 0]; }
    const std::vector<CEntity*>& GetList(uint32_t category) const {
        return m_Lists[category < kListCount ? category : 0];
    }

    // Appends to the category's list (categories beyond the table go to
    // list 0, which no iterator visits).
    void Add(CEntity* entity, uint32_t category);
    // False when the list does not hold the entity.
    bool Remove(CEntity* entity, uint32_t category);
    // Counts a change of all three kinds (the ground of the region changed).
    void Touch();

    void SetUpdateLogic(bool updateLogic, CRegionInfo* info) {
        m_UpdateLogic = updateLogic;
        m_Info = info;
    }
    bool GetUpdateLogic() const { return m_UpdateLogic; }

    uint32_t OrnamentalItemsUpdateCounter = 0;
    uint32_t BatchedItemsUpdateCounter = 0;
    uint32_t SpeedTreesUpdateCounter = 0;

private:
    void CountChange(uint32_t category);

    std::vector<CEntity*> m_Lists[kListCount];
    bool m_UpdateLogic = false;
    CRegionInfo* m_Info = nullptr;
};

}  // namespace EGL
