#pragma once
// ED::CDisplaySettlerWithSlave: a settler shown with up to two slave models
// beside its own (the cart it pushes, the head that talks).  The slaves
// follow the logic's slave models; they are shown while the settler says
// so (or always, as the props may ask), each with a skeleton of its own
// unless the props make them static.  The movement and animation slave
// behaviours place and pose them.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"

namespace EGL {
class ISettlerDisplay;
}

namespace ED {

class CDisplaySettlerWithSlaveProps;

class CDisplaySettlerWithSlave : public CDisplaySettler {
public:
    static constexpr uint32_t kClassId = 0xE21FB445u;
    // The node the slaves hang on, on the settler's and on the slave's model.
    static constexpr int32_t kHitchNode = 802;

    // Lets the behaviours go first, then removes the slaves.
    ~CDisplaySettlerWithSlave() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The slave models the logic shows now.
    void AttachToEntity(EGL::IEntityDisplay* logic) override;
    // The settler's model, then the slaves when they are visible (the
    // props' Model2 and Model3 where the logic names none).
    void CreateModel(uint32_t modelOverride) override;
    // The logic shows a slave model other than the one shown.
    bool NeedsRecreation() const override;
    // The settler's update, then the slaves made, followed or removed.
    void Update(uint32_t turn, float time) override;
    // Where node 802 of the settler's model is drawn (the settler's frame
    // without it), with the logic's height.
    void GetPosition(float& x, float& y, float& height) const override;
    bool GetSelectionCircle(SSelectionCircle& circle) const override;
    // The settler's height, or the visible first slave's top if higher.
    float GetModelHeight() const override;

    // Always visible, or as the settler's display part says.
    bool IsSlaveVisible() const;
    // The loaded model's name of slave B (true) or A (false), or null.
    const char* GetSlaveModelName(bool second) const;
    Platform::Kit::Clump* GetSlaveClump(bool second) const { return second ? m_SlaveB : m_SlaveA; }
    Platform::Kit::HAnimHierarchy* GetSlaveHierarchy(bool second) const {
        return second ? m_HierarchyB : m_HierarchyA;
    }
    uint32_t GetSlaveModel(bool second) const { return second ? m_SlaveModelB : m_SlaveModelA; }
    bool IsStaticSlave() const { return m_StaticSlave; }
    const CDisplaySettlerWithSlaveProps* GetSlaveProps() const { return m_SlaveProps; }

    void UpdateSlaves();
    void RemoveSlaves();

private:
    // Node 802's frame on the settler's model, else the settler's frame.
    Platform::Kit::Frame* HitchFrame() const;
    void LogicSlaveModels(uint32_t& first, uint32_t& second) const;
    void FollowSlaveModel(uint32_t wanted, Platform::Kit::Clump*& clump, Platform::Kit::HAnimHierarchy*& hierarchy,
                          uint32_t& shown);

    Platform::Kit::Clump* m_SlaveA = nullptr;
    Platform::Kit::Clump* m_SlaveB = nullptr;
    Platform::Kit::HAnimHierarchy* m_HierarchyA = nullptr;
    Platform::Kit::HAnimHierarchy* m_HierarchyB = nullptr;
    uint32_t m_SlaveModelA = 0;
    uint32_t m_SlaveModelB = 0;
    EGL::ISettlerDisplay* m_SettlerPart = nullptr;
    bool m_SlaveAlwaysVisible = false;
    bool m_StaticSlave = false;
    const CDisplaySettlerWithSlaveProps* m_SlaveProps = nullptr;
};

}  // namespace ED
