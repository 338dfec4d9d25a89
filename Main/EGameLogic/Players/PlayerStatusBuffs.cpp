// The player status's buffs: adding, replacing, removing, the per-turn
// countdown and their saved form.

#include <algorithm>

#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

void QueueBuffsChanged(int32_t player, uint32_t buffType) {
    const int32_t arguments[] = {player, static_cast<int32_t>(buffType)};
    GetPlayerServices().QueueScriptCall("GameCallback_Feedback_PlayerBuffsChanged", arguments);
}

}  // namespace

void CPlayerStatus::AddBuff(const SBuffRecord& buff) {
    // A zero category, turn count or modifier means there is nothing to run, so the call leaves
    // the list and the scripts alone.
    if (buff.BuffCategory == 0 || buff.TurnsLeft == 0 || buff.CityReputationModifier == 0.0f) return;
    const auto active = std::find_if(Buffs.begin(), Buffs.end(), [&buff](const SBuffRecord& record) {
        return record.BuffCategory == buff.BuffCategory;
    });
    // Keeps one record per category. Turns are overwritten, not summed: 5 turns left replaced by a
    // buff of 3 gives 3.
    if (active != Buffs.end()) {
        active->BuffType = buff.BuffType;
        active->TurnsLeft = buff.TurnsLeft;
        active->CityReputationModifier = buff.CityReputationModifier;
        return;
    }
    Buffs.push_back(buff);
    QueueBuffsChanged(PlayerID, buff.BuffType);
}

void CPlayerStatus::RemoveBuff(uint32_t category) {
    const auto active = std::find_if(Buffs.begin(), Buffs.end(), [category](const SBuffRecord& record) {
        return record.BuffCategory == category;
    });
    if (active == Buffs.end()) return;
    // Read before the last record is copied over this one, since the callback needs the type of
    // the removed buff.
    const uint32_t type = active->BuffType;
    *active = Buffs.back();
    Buffs.pop_back();
    QueueBuffsChanged(PlayerID, type);
}

void CPlayerStatus::UpdateBuffs() {
    // Rebuilt from zero on each call, so a buff added or removed in between changes the sum at the
    // next update.
    CityReputationBuffs = 0.0f;
    for (size_t i = 0; i < Buffs.size();) {
        SBuffRecord& buff = Buffs[i];
        // A buff never runs without turns left (loading drops such buffs).
        if (buff.TurnsLeft > 0) --buff.TurnsLeft;
        // The countdown comes first, so a buff added with 3 turns counts in two updates (2 and 1
        // left) and is removed in the third.
        if (buff.TurnsLeft != 0) {
            CityReputationBuffs += buff.CityReputationModifier;
            ++i;
            continue;
        }
        const uint32_t type = buff.BuffType;
        // The last record takes this place and i stays, so the moved buff is still counted down in
        // this pass.
        buff = Buffs.back();
        Buffs.pop_back();
        QueueBuffsChanged(PlayerID, type);
    }
}

void CPlayerStatus::SerializeBuffs(Tw::ISerializer* serializer) {
    const uint32_t count = serializer->BeginOfCollection("Buffs", static_cast<uint32_t>(Buffs.size()), 0);
    if (serializer->IsReading()) {
        Buffs.clear();
        for (uint32_t i = 0; i < count; ++i) {
            SBuffRecord buff;
            const uint32_t version = serializer->BeginOfBlock("Buff", 1, 1, 0);
            buff.Serialize(serializer, version);
            serializer->EndOfBlock();
            // A buff without turns left would never end.
            if (buff.TurnsLeft != 0) Buffs.push_back(buff);
        }
    } else {
        // Writes the same block layout the reading branch expects; both must change together.
        for (SBuffRecord& buff : Buffs) {
            serializer->BeginOfBlock("Buff", 1, 1, 0);
            buff.Serialize(serializer, 1);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
