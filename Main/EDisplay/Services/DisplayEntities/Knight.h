#pragma once
// ED::CKnight: a settler whose second model (the type's Model2: armour,
// weapon or mount) is glued to the knight's skeleton and animated with the
// middle entry of the type's animations.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"

namespace ED {

class CKnight : public CDisplaySettler {
public:
    static constexpr uint32_t kClassId = 0xF0AB0024u;

    // Clears the moved atomic's frame, then destroys the second clump.
    ~CKnight() override;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void CreateModel(uint32_t modelOverride) override;

    Platform::Kit::Clump* GetSecondClump() const { return m_Second; }
    Platform::Kit::HAnimHierarchy* GetSecondHierarchy() const { return m_SecondHierarchy; }
    // The number of Anims divided by 2: the entry the second model plays.
    uint32_t GetSecondAnimationIndex() const { return m_AnimationIndex; }
    uint32_t GetSecondAnimation() const;
    const char* GetSecondModelName() const;

private:
    Platform::Kit::Clump* m_Second = nullptr;
    Platform::Kit::HAnimHierarchy* m_SecondHierarchy = nullptr;
    uint32_t m_AnimationIndex = 0;
};

}  // namespace ED
