#pragma once
// ED::CAttachedModel: an extra model a display entity shows at a node of
// its model (a building's out-stock pile, its banners): a clone of the
// loaded model in a clump of its own, added to the display's world, either
// standing where the node stood when it was attached (own frame) or hung on
// the node's frame so that it follows the node.

#include <cstdint>

namespace Platform::Kit {
class Clump;
}

namespace ED {

class CDisplayStaticEntity;

class CAttachedModel {
public:
    CAttachedModel() = default;
    ~CAttachedModel() { Remove(); }
    CAttachedModel(const CAttachedModel&) = delete;
    CAttachedModel& operator=(const CAttachedModel&) = delete;

    // Shows the model at the frame of node `node` of `parent` (the clump's
    // frame when no frame has that node); nothing changes when that model
    // is shown at that node already.  Model 0 or one the entity's display
    // has not got shows nothing.
    void Attach(CDisplayStaticEntity& entity, Platform::Kit::Clump* parent, uint32_t model, int32_t node,
                int32_t player, bool ownFrame);
    // Takes the model out of the world; both IDs become 0.
    void Remove();
    // Sets or clears the top bit of the player byte of the model's atoms
    // (set while the entity is remembered in the fog of war).
    void SetRememberedInFog(bool remembered);

    uint32_t GetModelID() const { return m_Model; }
    int32_t GetNodeID() const { return m_Node; }
    Platform::Kit::Clump* GetClump() const { return m_Clump; }

private:
    uint32_t m_Model = 0;
    int32_t m_Node = 0;
    Platform::Kit::Clump* m_Clump = nullptr;
};

}  // namespace ED
