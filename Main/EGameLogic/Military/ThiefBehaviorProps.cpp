/*
 * Serializes a thief's type data: the base fight props, the gold limit and detection range, and
 * then the list of detecting entity categories. Values that could harm the later detection scan
 * are refused with an exception while reading; writing makes no such checks.
 */
#include "EGameLogic/Military/ThiefBehaviorProps.h"

#include <cmath>

#include "EGameLogic/Props/EntityCategories.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CThiefBehaviorProps, EGL::CThiefBehaviorProps::kClassId);

namespace EGL {

void CThiefBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CThiefBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CFightBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxGoldAmount), "MaxGoldAmount", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, DetectionRange), "DetectionRange", kOptional);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // Infinity would pass a simple greater-than-zero test, so it is refused here together with
    // values that are not numbers. Zero and negative ranges are accepted at this point.
    if (reading && !std::isfinite(DetectionRange)) {
        Tw::ThrowFormattedError("A thief's DetectionRange is no number");
    }
    Tw::CIDManager* categories = Tw::GetIDManagerByKey(kEntityCategoriesIDManagerKey);
    const uint32_t count = serializer->BeginOfCollection(
        "DetectionCategoryList", static_cast<uint32_t>(DetectionCategoryList.size()), kOptional);
    if (reading) {
        // The limit is tested before the list is allocated; 256 categories pass, 257 throw.
        if (count > kMaxDetectionCategories) {
            Tw::ThrowFormattedError("%u detecting categories of a thief, at most %u are allowed", count,
                                    kMaxDetectionCategories);
        }
        DetectionCategoryList.assign(count, 0);
    }
    // On reading, this fills the zeros assigned above; on writing, it passes the stored IDs,
    // resolved through the category ID manager.
    for (uint32_t& category : DetectionCategoryList) serializer->SerializeID(category, categories, "EntityCategory", 0);
    serializer->EndOfCollection();
}

}  // namespace EGL
