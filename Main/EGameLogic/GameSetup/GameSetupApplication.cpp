#include "EGameLogic/GameSetup/GameSetupApplication.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Random16.h"

namespace EGL {
namespace {

bool GameSetupIsPlayerNumber(int32_t id) { return id >= 1 && id <= CGameSetup::kMaxPlayers; }

// The scripts number a choice from 1 (index + 1).  False for no choice
// (below 0) and for an index that no number can follow, which is logged.
bool GameSetupChoiceNumber(int32_t index, const char* what, int32_t& number) {
    if (index < 0) return false;
    if (index == INT32_MAX) {
        Tw::LogPrintf(1, "Game setup: the %s index %d is out of range; it is left out\n", what, index);
        return false;
    }
    number = index + 1;
    return true;
}

}  // namespace

void CGameLogicSetup::Apply(const CGameSetup& setup, IGameSetupTarget& target) {
    if (setup.Slotcount < 0 || setup.Slotcount > CGameSetup::kMaxPlayers ||
        static_cast<size_t>(setup.Slotcount) > setup.Slots.size()) {
        Tw::ThrowFormattedError("Game setup: %d slots cannot take part (the setup has %u, at most %d are possible)!",
                                setup.Slotcount, static_cast<uint32_t>(setup.Slots.size()), CGameSetup::kMaxPlayers);
    }
    m_Setup = setup;

    // 1. The logic's random source, stepped once; the drawing generator.
    Tw::CRandom16& random = target.GetSetupRandomSource();
    random.Seed = m_Setup.RandomSeed;
    random.Step();
    Tw::CRandom16 drawing;
    drawing.Seed = random.Seed >> 16;

    // 2. The free player numbers.
    std::vector<int32_t> free;
    for (int32_t number = 1; number <= m_Setup.Slotcount; ++number) free.push_back(number);
    for (int32_t i = 1; i <= m_Setup.Slotcount; ++i) {
        const int32_t claimed = m_Setup.GetSlotID(i);
        if (claimed >= 1) free.erase(std::remove(free.begin(), free.end(), claimed), free.end());
    }

    // 3. The victory condition.
    int32_t choice = 0;
    if (GameSetupChoiceNumber(m_Setup.VictoryConditionIndex, "victory condition", choice)) {
        target.CallSetupScript("GameCallback_InitVictoryCondition", choice, 0);
    }

    // 4. The players of the slots.
    IGameSetupPlayers* players = target.GetSetupPlayers();
    const auto exists = [players](int32_t player) { return players != nullptr && players->HasPlayer(player); };
    std::map<int32_t, std::vector<int32_t>> teams;
    for (int32_t i = 1; i <= m_Setup.Slotcount; ++i) {
        CPlayerSlot& slot = *m_Setup.FindSlot(i);
        if (!slot.IsInGame()) continue;
        if (slot.ID < 1) {
            if (free.empty()) continue;  // cannot happen: every slot claims or draws one number at most
            const size_t position = drawing.Random(static_cast<uint32_t>(free.size()));
            slot.ID = free[position];
            free.erase(free.begin() + static_cast<std::ptrdiff_t>(position));
        }
        const int32_t player = slot.ID;
        if (!GameSetupIsPlayerNumber(player)) {
            Tw::LogPrintf(1, "Game setup: slot %d names player %d, who cannot exist; the slot is left out\n", i, player);
            continue;
        }
        // The player's own values; the traitor type is posted even while
        // there are no players.
        const bool playerExists = exists(player);
        if (playerExists) {
            players->SetPlayerHuman(player, slot.Status == PlayerSlotHuman);
            if (players->GetPlayerGameState(player) != GameSetupPlayerPlaying) {
                players->SetPlayerGameState(player, GameSetupPlayerPlaying);
            }
            if (players->GetPlayerSetupSlot(player) == 0) players->SetPlayerName(player, Tw::CWStr(slot.Name));
            players->SetPlayerTeam(player, slot.TeamID);
            players->SetPlayerSetupSlot(player, i);
            if (GameSetupChoiceNumber(m_Setup.ResourceModificatorIndex, "starting resources", choice)) {
                target.CallSetupScript("GameCallback_InitMPResources", choice, player);
            }
            if (slot.ColorIndex != -1) {
                players->SetPlayerColors(player, slot.ColorIndex, slot.LogoIndex, slot.PatternIndex);
            }
            if (GameSetupChoiceNumber(slot.KnightIndex, "knight", choice)) {
                target.CallSetupScript("GameCallback_CreateKnightByTypeOrIndex", choice, player);
            }
        }
        // The traitor type is the game's, not the slot player's: posted as
        // player 1's event whichever player slot 1 holds.
        if (i == 1 && !slot.TraitorTypeName.IsEmpty()) target.PostTraitorType(1, slot.TraitorTypeName);
        if (playerExists) teams[slot.TeamID].push_back(player);
    }

    // 5. The players nobody plays.
    for (int32_t player : free) {
        if (!exists(player)) continue;
        if (players->GetPlayerGameState(player) != GameSetupPlayerNotPlaying) {
            players->SetPlayerGameState(player, GameSetupPlayerNotPlaying);
        }
        players->DeletePlayerEntities(player);
    }

    // 6. Diplomacy, once every player is recorded.
    for (const auto& [team, members] : teams) {
        for (const auto& [otherTeam, others] : teams) {
            const int32_t state = team == otherTeam ? DiplomacyStateFriendly : DiplomacyStateHostile;
            for (int32_t player : members) {
                for (int32_t other : others) {
                    if (player != other) players->SetDiplomacyState(player, other, state);
                }
            }
        }
    }
}

}  // namespace EGL
