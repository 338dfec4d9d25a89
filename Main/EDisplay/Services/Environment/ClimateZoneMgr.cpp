/*
 * Reads one display file per climate zone at construction and afterwards answers queries from
 * whichever zone is current. The constructor walks the zone ID manager and has each zone serialize
 * itself: first its member table, then its seasons, whose environment settings are loaded as they
 * are read. Vector positions equal zone IDs, with a default zone in slot 0, so an ID indexes
 * directly. Update polls the seasons display and passes a changed ID to SelectZone, which moves
 * m_Current. Because m_Current points into m_Zones, that vector must not grow after construction.
 */
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"

#include <memory>

#include "EDisplay/Services/Environment/EnvironmentFiles.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"

namespace ED {
namespace {

constexpr uint32_t kZoneOptional = Tw::SerializationFlagOptional;

// Built on the first call and then shared by every zone, since it holds member offsets rather than
// addresses. Seasons is not in the table; CClimateZoneDisplay::Serialize handles it separately, so
// a new plain field belongs here and a new collection there.
Tw::CMemberTable& ZoneTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using Z = CClimateZoneDisplay;
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(Z, RainTransitionTime), "RainTransitionTime", kZoneOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(Z, TreeTexture), kDisplayTextureNamesIDManagerKey,
                                   "TreeTexture", kZoneOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(Z, GrassTexture), kDisplayTextureNamesIDManagerKey,
                                   "GrassTexture", kZoneOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(Z, FoWTexture), kDisplayTextureNamesIDManagerKey,
                                   "FoWTexture", kZoneOptional);
        // Colour sets are named in a different ID manager from the textures, so the key given here
        // has to match the kind of the field.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(Z, ClutterColorSet), kColorSetIDManagerKey,
                                   "ClutterColorSet", kZoneOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(Z, FoWColorSet), kColorSetIDManagerKey, "FoWColorSet",
                                   kZoneOptional);
        Tw::InitMemberDescMemberObject<CRoadTextureSet>(b.Next(), TW_MEMBER_OFFSET(Z, RoadTextureSetRoad1),
                                                        "RoadTextureSetRoad1", kZoneOptional);
        Tw::InitMemberDescMemberObject<CRoadTextureSet>(b.Next(), TW_MEMBER_OFFSET(Z, RoadTextureSetRoadBorder1),
                                                        "RoadTextureSetRoadBorder1", kZoneOptional);
        Tw::InitMemberDescMemberObject<CRoadTextureSet>(b.Next(), TW_MEMBER_OFFSET(Z, RoadTextureSetRoad2),
                                                        "RoadTextureSetRoad2", kZoneOptional);
        Tw::InitMemberDescMemberObject<CRoadTextureSet>(b.Next(), TW_MEMBER_OFFSET(Z, RoadTextureSetRoadBorder2),
                                                        "RoadTextureSetRoadBorder2", kZoneOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(Z, ClutterFarDistance), "ClutterFarDistance", kZoneOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(Z, ClutterTransitionLength), "ClutterTransitionLength",
                                kZoneOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(Z, ShortName), "ShortName", kZoneOptional);
    });
    return table;
}

// Handles one view of a season in both directions. If the block is absent on reading, the settings
// keep their defaults and nothing is loaded for them.
void SerializeSeasonSettings(Tw::ISerializer* serializer, const char* name, CSeasonEnvironmentSettings& settings,
                             CEnvironmentSettingsMgr* environment) {
    if (serializer->BeginOfBlock(name, 1, 1, kZoneOptional) != 0) {
        settings.Serialize(serializer, 1);
        // Loading has to follow Serialize, because it works on the settings just read. A null
        // environment reads the data without loading it.
        if (serializer->IsReading() && environment != nullptr) settings.LoadSettings(*environment);
    }
    // Stands outside the condition so that each BeginOfBlock is paired with an EndOfBlock, even
    // when the optional block was not there.
    serializer->EndOfBlock();
}

}  // namespace

// One static table serves all four road sets of every zone; only the object pointer passed at the
// end differs.
void CRoadTextureSet::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CRoadTextureSet, Diffuse),
                                   kDisplayTextureNamesIDManagerKey, "Diffuse", kZoneOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CRoadTextureSet, Mask), kDisplayTextureNamesIDManagerKey,
                                   "Mask", kZoneOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CRoadTextureSet, Normal),
                                   kDisplayTextureNamesIDManagerKey, "Normal", kZoneOptional);
    });
    table.Serialize(serializer, this);
}

void CClimateZoneDisplay::Serialize(Tw::ISerializer* serializer, CEnvironmentSettingsMgr* environment) {
    ZoneTable().Serialize(serializer, this);
    Tw::CIDManager* seasons = Tw::GetIDManagerByKey(kSeasonIDManagerKey);
    // When writing, the current size goes in; when reading, the returned count drives the loop.
    // Indexing below relies on that count not exceeding the size when writing.
    const uint32_t count =
        serializer->BeginOfCollection("Seasons", static_cast<uint32_t>(Seasons.size()), kZoneOptional);
    // Reading replaces any earlier seasons instead of appending, which also keeps index i in step
    // with the element added in each pass.
    if (serializer->IsReading()) Seasons.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (serializer->IsReading()) Seasons.emplace_back();
        // This reference is good for the current pass only: the next emplace_back may reallocate
        // the vector.
        CClimateSeason& season = Seasons[i];
        serializer->BeginOfBlock("Season", 1, 1, 0);
        serializer->SerializeID(season.Name, seasons, "Name", Tw::SerializationFlagIDMustExist);
        SerializeSeasonSettings(serializer, "Standard", season.Standard, environment);
        SerializeSeasonSettings(serializer, "CloseUp", season.CloseUp, environment);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// One unreadable file aborts the whole construction. Without a zone ID manager only the default
// zone in slot 0 exists.
CClimateZoneMgr::CClimateZoneMgr(Tw::IFileSystem& fileSystem, CEnvironmentSettingsMgr& environment) {
    m_ShortNames.emplace_back();
    m_Zones.emplace_back();
    if (Tw::CIDManager* zones = Tw::GetIDManagerByKey(kClimateZoneIDManagerKey)) {
        // Starts at 1 because slot 0 is already filled. With GetNumberOfIDs() at 4, IDs 1 to 3 are
        // read and m_Zones ends with four entries, each at its own ID. Skipping a zone here would
        // shift all later ones.
        for (uint32_t id = 1; id < zones->GetNumberOfIDs(); ++id) {
            // A zone named "North" gives "config\Climate\North_Display.xml".
            const Tw::CStr path = EnvironmentFiles::Concat(kClimateFolder, zones->GetName(id), "_Display.xml");
            CClimateZoneDisplay zone;
            try {
                std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromFile(
                    fileSystem, path, false, false, EnvironmentFiles::kMaxFileSize));
                reader->BeginOfBlock("root", 1, 1, 0);
                zone.Serialize(reader.get(), &environment);
                reader->EndOfBlock();
            } catch (const std::exception& error) {
                Tw::CStr message("The climate zone file \"");
                message += path;
                message += "\" could not be read: ";
                message += error.what();
                throw Tw::CException(message, __FILE__, __LINE__);
            }
            // The short name is copied before the zone is moved from; in the reverse order it
            // might already be empty.
            m_ShortNames.push_back(zone.ShortName);
            m_Zones.push_back(std::move(zone));
        }
    }
    // Taken only after the last push_back, since growth of the vector would leave an earlier
    // address dangling. It agrees with m_CurrentIndex, which starts at 0.
    m_Current = &m_Zones[0];
}

CClimateZoneMgr::~CClimateZoneMgr() = default;

// Does nothing until SetSeasonsDisplay has supplied a source.
void CClimateZoneMgr::Update(int32_t /*turn*/, float /*time*/) {
    if (m_Seasons == nullptr) return;
    const int32_t id = m_Seasons->GetClimateZoneID();
    // Zero and negative IDs leave the current zone in place, and the sign is tested before the
    // cast, which would turn -1 into a huge index.
    if (id > 0 && id != m_CurrentIndex) SelectZone(static_cast<uint32_t>(id));
}

// Unlike Update, a direct call may select the default zone 0, and selecting the current zone again
// still runs the tree callback.
void CClimateZoneMgr::SelectZone(uint32_t id) {
    if (id >= m_Zones.size()) return;
    m_Current = &m_Zones[id];
    m_CurrentIndex = static_cast<int32_t>(id);
    // Runs last so that the callback already sees the new zone through the getters.
    if (m_TreeRecheck) m_TreeRecheck();
}

const CClimateSeason& CClimateZoneMgr::GetSeasonSettings(uint32_t season) const {
    // Static, because the function returns a reference that must outlive the call.
    static const CClimateSeason s_Sunny;
    for (const CClimateSeason& record : m_Current->Seasons)
        if (record.Name == season) return record;
    return m_Current->Seasons.empty() ? s_Sunny : m_Current->Seasons.front();
}

}  // namespace ED
