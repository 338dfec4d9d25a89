#pragma once
// The records that logic behaviours offer the display through their slots
// and the slot classes over them, for the behaviours whose own headers do
// not declare them: building sub-animations, spouses shown in buildings,
// carried goods, camouflage, fading, texture animation layers, switchable
// and timed particle effects, talking heads and the water of wells.  A
// behaviour that offers one derives from its slot class and registers
// itself at its entry (CEntity::SetTypeSlotValue); the display finds it by
// a cast.

#include <cstdint>
#include <string>

#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Core/Slot.h"

namespace EGL {

// Four animations of parts of a building, each on its own node.
struct SSlotArgsMultiSubAnims {
    int32_t Count = 0;
    struct SSubAnim {
        SSlotArgsAnimation Animation;
        uint8_t Active = 0;
    } SubAnims[4];
};
using CMultiSubAnimsSlot = TSlot<SSlotArgsMultiSubAnims, 890673469>;

// A spouse the building shows at one of its nodes.
struct SSlotArgsBuildingSpouseAnims {
    uint32_t Animation = 0;
    int32_t NodeID = 0;  // 0: the place is left
    int32_t PlaceIndex = 0;  // 0: the main model, 1 and 2: the upgrades' models
    uint32_t SpouseID = 0;
    int32_t StartTurn = 0;
    int32_t Duration = 0;
};
using CBuildingSpouseAnimsSlot = TSlot<SSlotArgsBuildingSpouseAnims, 87009669>;

// The goods an entity carries (0: none).
struct SSlotArgsGoodType {
    uint32_t First = 0;
    uint32_t Second = 0;
};
using CGoodTypeSlot = TSlot<SSlotArgsGoodType, -2020420381>;

// Set Player before asking; the flags come back for that player.
struct SSlotArgsCamouflage {
    int32_t Player = 0;
    uint8_t Camouflaged = 0;
    uint8_t SeeThrough = 0;
};
using CCamouflageSlot = TSlot<SSlotArgsCamouflage, 983570077>;

// A fade of the model's alpha from StartAlpha to TargetAlpha.
struct SSlotArgsAlphaBlending {
    int32_t StartAlpha = 255;
    int32_t TargetAlpha = 255;
    float Duration = 0.0f;   // seconds
    float StartTime = 0.0f;  // display seconds
};
using CAlphaBlendingSlot = TSlot<SSlotArgsAlphaBlending, 765384995>;

// Which of the four texture-animated layers (nodes 700 .. 703) run.
struct SSlotArgsUVAnims {
    uint8_t Layers[4] = {0, 0, 0, 0};
};
using CUVAnimsSlot = TSlot<SSlotArgsUVAnims, 429242765>;

// Bit i switches the emitters on node 100 + i.
struct SSlotArgsParticleEffectSwitch {
    uint32_t Mask = 0;
};
using CParticleEffectSwitchSlot = TSlot<SSlotArgsParticleEffectSwitch, 591789671>;

// Five timed particle effects (nodes 500 .. 502, 800, 801).
struct SSlotArgsParticleEffectAttachment {
    struct SEntry {
        int32_t StartTurn = 0;
        int32_t EffectType = 0;  // 0 or less: none
        int32_t Duration = 0;    // turns
    } Entries[5];
};
using CParticleEffectAttachmentSlot = TSlot<SSlotArgsParticleEffectAttachment, -803571449>;

// The body's animation and the face's: the facial animation of a group,
// started again whenever FaceFXStartTurn changes.
struct SSlotArgsAnimationFaceFX : SSlotArgsAnimation {
    std::string AnimName;
    std::string AnimGroupName;
    int32_t FaceFXStartTurn = 0;
};
using CAnimationFaceFXSlot = TSlot<SSlotArgsAnimationFaceFX, -1281776299>;

// The water a well holds for the display: the amount that can be drawn and
// the most it holds.
struct SSlotArgsWell {
    uint32_t WaterAmount = 0;
    uint32_t Capacity = 0;
};
using CWellSlot = TSlot<SSlotArgsWell, 433185284>;

// A barracks' rally point for the display: whether one is set (the flag
// shows) and where.
struct SSlotArgsBarracksBehavior {
    bool Flag = false;
    float RallyPointX = 0.0f;
    float RallyPointY = 0.0f;
};
using CBarracksSlot = TSlot<SSlotArgsBarracksBehavior, 610584037>;

// Which of a house's four wealth slots hold an installed wealth good (the
// display shows a luxury item for each).
struct SSlotArgsBuildingWealth {
    bool Slots[4] = {false, false, false, false};
};
using CBuildingWealthSlot = TSlot<SSlotArgsBuildingWealth, 0x69D597ED>;

}  // namespace EGL
