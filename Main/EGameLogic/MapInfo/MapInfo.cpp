/*
 * Converts the description of a map to and from its stored form. Serialize holds the whole layout
 * for both directions: member tables cover the single values, a shared template covers the plain
 * lists, and the two keyed collections are written out by hand. The order of its steps is the
 * order of the stored data, so a step added or moved on one side must match on the other. Save and
 * Load wrap it in a block of its own, and Load works on a temporary object that replaces the
 * current one only after everything was read.
 */
#include "EGameLogic/MapInfo/MapInfo.h"

#include <cmath>

#include <memory>
#include <utility>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace EGL {
namespace {

constexpr uint32_t kMapInfoOptional = Tw::SerializationFlagOptional;

// The table is built on the first call and then shared by all objects, which works because it
// holds member offsets and not addresses. Each entry is optional, so a document may lack any of
// them; this is why Load starts from a fresh object, where a missing entry means the default and
// not a value left from an earlier map.
Tw::CMemberTable& MapInfoTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CMapInfo;
        constexpr uint32_t o = kMapInfoOptional;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, Version), "Version", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, NameKey), "NameKey", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, DescKey), "DescKey", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, ModeKey), "ModeKey", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, Name), "Name", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, Desc), "Desc", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, Mode), "Mode", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, SizeX), "SizeX", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, SizeY), "SizeY", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, MaxPlayers), "MaxPlayers", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, PlayListBackground), "PlayListBackground", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, PlayListBackgroundWinter),
                                    "PlayListBackgroundWinter", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, PlayListCombatSmall), "PlayListCombatSmall", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, PlayListCombatLarge), "PlayListCombatLarge", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, PreloadModels), "PreloadModels", o);
        // The climate zone is tied to an ID manager by key. It may be left out like the other
        // members, but its second flag demands that an ID which is given exists.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, ClimateZone), kClimateZonesIDManagerKey, "ClimateZone",
                                   o | Tw::SerializationFlagIDMustExist);
        Tw::InitMemberDescMemberObject<Tw::CGUID>(b.Next(), TW_MEMBER_OFFSET(T, GUID), "GUID", o);
    });
    return table;
}

// Covers only the single values of a player. The diplomacy list has a variable length in the file
// and is handled in SerializeMapInfoPlayer.
Tw::CMemberTable& MapInfoPlayerTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CMapInfoPlayer;
        constexpr uint32_t o = kMapInfoOptional;
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindWStr, "Name", TW_MEMBER_OFFSET(T, Name), Tw::kStrMemberSize,
                                 o, 0, nullptr);
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindWStr, "Head", TW_MEMBER_OFFSET(T, Head), Tw::kStrMemberSize,
                                 o, 0, nullptr);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, AI), "AI", o);
    });
    return table;
}

// A collection of plain values; reading appends one value at a time (the
// count comes from the file) and keeps at most `keep` of them.
template <class T, class F>
void SerializeMapInfoValues(Tw::ISerializer* serializer, std::vector<T>& values, const char* name,
                            const char* valueName, F serializeValue, size_t keep = SIZE_MAX) {
    // The size passed in matters for writing; when reading, the returned count drives the loop and
    // the old content of the list is replaced.
    const uint32_t count =
        serializer->BeginOfCollection(name, static_cast<uint32_t>(values.size()), kMapInfoOptional);
    if (serializer->IsReading()) {
        values.clear();
        for (uint32_t i = 0; i < count; ++i) {
            T value{};
            serializeValue(value, valueName);
            // The value is read before the limit is tested, so surplus elements are consumed and
            // the next ones stay in step. With a limit of 2 and three stored values, the third is
            // read and thrown away.
            if (values.size() < keep) values.push_back(std::move(value));
        }
    } else {
        for (T& value : values) serializeValue(value, valueName);
    }
    serializer->EndOfCollection();
}

void SerializeMapInfoPlayer(Tw::ISerializer* serializer, CMapInfoPlayer& player) {
    MapInfoPlayerTable().Serialize(serializer, &player);
    SerializeMapInfoValues(
        serializer, player.Diplomacy, "Diplomacy", "State",
        [serializer](int32_t& value, const char* name) { serializer->SerializeInt32(value, name, 0); },
        CMapInfoPlayer::kDiplomacyCount);
    // The limit above cuts a longer list and this fills a shorter one, so after reading the list
    // has exactly kDiplomacyCount entries. A player stored without diplomacy gets the not-set
    // value throughout.
    if (serializer->IsReading()) player.Diplomacy.resize(CMapInfoPlayer::kDiplomacyCount, CMapInfoPlayer::kDiplomacyNotSet);
}

}  // namespace

// Uses find so that asking about an unlisted player adds no entry; such a player gets false.
bool CMapInfo::UseLargeCombatMusic(int32_t player) const {
    const auto found = CombatMusic.find(player);
    return found != CombatMusic.end() && found->second;
}

void CMapInfo::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const bool reading = serializer->IsReading();
    MapInfoTable().Serialize(serializer, this);

    // 2. The player infos: always nine.
    uint32_t count = serializer->BeginOfCollection("PlayerInfos", static_cast<uint32_t>(PlayerInfos.size()),
                                                   kMapInfoOptional);
    // Both directions open one "Info" block per player and call the same helper, which keeps the
    // two layouts equal.
    if (reading) {
        PlayerInfos.clear();
        for (uint32_t i = 0; i < count; ++i) {
            CMapInfoPlayer player;
            serializer->BeginOfBlock("Info", 1, 1, 0);
            SerializeMapInfoPlayer(serializer, player);
            serializer->EndOfBlock();
            // Infos past the limit are read to their end and then dropped.
            if (PlayerInfos.size() < kPlayerInfoCount) PlayerInfos.push_back(std::move(player));
        }
        // Fills up a short or missing collection. The entries added here are default-constructed
        // and do not pass through SerializeMapInfoPlayer.
        PlayerInfos.resize(kPlayerInfoCount);
    } else {
        for (CMapInfoPlayer& player : PlayerInfos) {
            serializer->BeginOfBlock("Info", 1, 1, 0);
            SerializeMapInfoPlayer(serializer, player);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    // 3. Start goods in type-name order.
    count = serializer->BeginOfCollection("StartGoods", static_cast<uint32_t>(StartGoods.size()), kMapInfoOptional);
    if (reading) {
        StartGoods.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Tw::CStr type;
            int32_t amount = 0;
            serializer->BeginOfBlock("Good", 1, 1, 0);
            serializer->SerializeStr(type, "Type", 0);
            serializer->SerializeInt32(amount, "Amount", 0);
            serializer->EndOfBlock();
            StartGoods.emplace(std::move(type), amount);
        }
    } else {
        // Keys of the map are const while SerializeStr takes a reference it may write to, so the
        // type is copied first. Type has to precede amount, as in the reading branch.
        for (auto& [key, value] : StartGoods) {
            Tw::CStr type(key);
            int32_t amount = value;
            serializer->BeginOfBlock("Good", 1, 1, 0);
            serializer->SerializeStr(type, "Type", 0);
            serializer->SerializeInt32(amount, "Amount", 0);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    // 4. The plain lists.
    const auto int32Value = [serializer](int32_t& value, const char* name) { serializer->SerializeInt32(value, name, 0); };
    // Together with the lambda above, this gives the serializer's methods the value-and-name shape
    // that SerializeMapInfoValues calls. The name comes from the template, so one lambda serves
    // several lists.
    const auto textValue = [serializer](Tw::CStr& value, const char* name) { serializer->SerializeStr(value, name, 0); };
    SerializeMapInfoValues(serializer, Keys, "Keys", "Key", int32Value);
    // A position is no plain value: each one gets a block of its own, whose version is passed on
    // to the vector's Serialize.
    SerializeMapInfoValues(serializer, StartPositions, "StartPositions", "StartPosition",
                           [serializer](C2DVector& position, const char* name) {
                               const uint32_t version = serializer->BeginOfBlock(name, 1, 1, 0);
                               position.Serialize(serializer, version);
                               serializer->EndOfBlock();
                           });
    if (reading) {
        // Rejects NaN and infinity coming from a document. The check runs once the whole list is
        // read, and one bad coordinate is enough to throw. Writing makes no such check.
        for (const C2DVector& position : StartPositions) {
            if (!std::isfinite(position.X) || !std::isfinite(position.Y)) {
                Tw::ThrowFormattedError("The map information's start position is no finite number");
            }
        }
    }
    // This list and the three after it have no upper limit: they keep as many values as the
    // collection holds.
    SerializeMapInfoValues(serializer, ValidPlayerColors, "ValidPlayerColors", "ValidPlayerColor", int32Value);
    SerializeMapInfoValues(serializer, ValidKnightNames, "ValidKnightNames", "ValidKnightName", textValue);
    SerializeMapInfoValues(serializer, ValidResourceModificators, "ValidResourceModificators",
                           "ValidResourceModificator", textValue);
    SerializeMapInfoValues(serializer, ValidVictoryConditions, "ValidVictoryConditions", "ValidVictoryCondition",
                           textValue);

    // 5. Combat music in player order.
    count = serializer->BeginOfCollection("CombatMusic", static_cast<uint32_t>(CombatMusic.size()), kMapInfoOptional);
    if (reading) {
        // Old entries go first, so a player missing from the document does not keep an earlier
        // setting.
        CombatMusic.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t player = 0;
            bool large = false;
            serializer->BeginOfBlock("Entry", 1, 1, 0);
            serializer->SerializeInt32(player, "PlayerID", 0);
            serializer->SerializeBool(large, "UseLargeCombatMusic", 0);
            serializer->EndOfBlock();
            CombatMusic.emplace(player, large);
        }
    } else {
        // Player and flag are copied into locals for the same reason as the start goods: the
        // serializer takes references and the key is const.
        for (auto& [key, value] : CombatMusic) {
            int32_t player = key;
            bool large = value;
            serializer->BeginOfBlock("Entry", 1, 1, 0);
            serializer->SerializeInt32(player, "PlayerID", 0);
            serializer->SerializeBool(large, "UseLargeCombatMusic", 0);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    // 6. The multiplayer flag, written so that a saved map keeps it.
    int32_t multiPlayer = reading ? 0 : (MultiPlayerMapMode ? 1 : 0);
    // The flag travels as an integer, 1 or 0. Reading starts from 0, so a document without the
    // value gives false, and a stored number other than 0 gives true.
    serializer->SerializeInt32(multiPlayer, "MultiPlayerMapMode", kMapInfoOptional);
    if (reading) MultiPlayerMapMode = multiPlayer != 0;
}

// Writes the newest version number into the block. Finish comes last, after the block is closed,
// to complete the document.
void CMapInfo::Save(Tw::IStream& target) {
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeXml, &target, false));
    writer->BeginOfBlock(kMapInfoBlockName, 1, kSerializationVersion, 0);
    Serialize(writer.get(), kSerializationVersion);
    writer->EndOfBlock();
    writer->Finish();
}

void CMapInfo::Load(Tw::IStream& source) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(source, false));
    // Reading goes into a separate object so that an exception, such as the one for a start
    // position, leaves the current information untouched.
    CMapInfo read;
    const uint32_t version = reader->BeginOfBlock(kMapInfoBlockName, 1, kSerializationVersion, 0);
    // Since the members are optional, a document of another kind could otherwise pass as a map
    // with default values and replace the current one.
    if (version == 0) Tw::ThrowFormattedError("Map information: the document holds no block \"%s\"", kMapInfoBlockName);
    read.Serialize(reader.get(), version);
    reader->EndOfBlock();
    *this = std::move(read);
}

}  // namespace EGL
