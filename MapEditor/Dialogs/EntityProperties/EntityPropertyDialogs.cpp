// The entity property dialogs: the single dialogs of the five kinds and the
// three multi-selection dialogs, each a property list whose items OK reads
// back into the creators the entities are made anew from.

#include "MapEditor/Dialogs/EntityProperties/EntityPropertyDialogs.h"

#include <algorithm>
#include <functional>
#include <string>

#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/AIEntity.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntitySound.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/ResourceEntity.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Dialogs/EntityProperties/EntityCommandLines.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/EntityActions.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

using namespace Platform::Win;

namespace {

// Values read back from an item, at most this many characters.
constexpr UINT kEntityItemChars = 256;
constexpr double kDialogDegreesPerRadian = 57.29577791868205;
constexpr double kDialogRadiansPerDegree = 0.017453293005625408;
constexpr int32_t kMultiSoundVolume = 100;
constexpr int32_t kMultiSoundRadius = 20;
constexpr int32_t kMultiUpgradeLevels = 3;
// The area dialog shows scale times this, so a scale of 2.5 appears as a radius of 2500.
constexpr float kAIAreaRadiusScale = 1000.0f;

// The process's selection, as the dialogs keep it (its filter decides
// whether a re-created entity may join it).
class CEntityDialogsSelection final : public IEntitySelectionMark {
public:
    void RemoveEntity(uint32_t entityID) override { GetSelectionMark().Remove(entityID); }
    void AddEntity(uint32_t entityID) override { GetSelectionMark().Add(entityID); }
};

CEntityDialogsSelection g_ProcessSelection;
// Never null, since SetEntitySelectionMark puts the process's selection in place of null. The
// pointer is not owned: a mark set here must live until another is set.
IEntitySelectionMark* g_SelectionMark = &g_ProcessSelection;

// Empty when the ID manager for entity types is not registered, which the classification then
// treats like any other name that does not match.
std::u16string EntityTypeName(uint32_t type) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    return types != nullptr ? Tw::Utf8ToUtf16(types->GetName(type).c_str()) : std::u16string();
}

std::vector<std::u16string> SoundNames() {
    std::vector<std::u16string> names;
    const Tw::CIDManager* sounds = Tw::GetIDManagerByKey(kSoundIDManagerKey);
    for (uint32_t id = 1; sounds != nullptr && id < sounds->GetNumberOfIDs(); ++id) {
        // Unnamed IDs are left out, so a position in the returned list is not a sound ID.
        if (!sounds->GetName(id).IsEmpty()) names.push_back(Tw::Utf8ToUtf16(sounds->GetName(id).c_str()));
    }
    return names;
}

EGL::CEntity* EditedEntity(uint32_t id) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

// The undo history's newest action when it is an entity's deletion.
CActionEntity* NewestEntityDeletion() {
    const auto& undo = GetUndoHistory().GetUndoList();
    // The cast below is allowed only because the action's type is checked first; an empty list or
    // a null entry gives null as well.
    if (undo.empty() || undo.back() == nullptr || undo.back()->GetType() != ActionEntityDelete) return nullptr;
    return static_cast<CActionEntity*>(undo.back());
}

using TDescribe = std::function<bool(uint32_t id, EGL::CEntityCreator& creator)>;
using TEdit = std::function<void(EGL::CEntityCreator& creator)>;

bool DescribeFromEditing(uint32_t id, EGL::CEntityCreator& creator) { return FillCreatorFromEntity(creator, id); }

// One undo group: each entity described, taken out of the selection,
// deleted, its description edited, made anew and put back into the
// selection, and the history told of its new ID.  When one cannot be made
// again, the whole group is undone at once (no Redo brings the failed edit
// back) and the user is told; false then.
bool RecreateEntities(const std::vector<uint32_t>& ids, const TEdit& edit, const TDescribe& describe = DescribeFromEditing) {
    BeginUndoGroup();
    std::vector<CActionEntity*> deletions;
    bool refused = false;
    for (uint32_t id : ids) {
        EGL::CEntityCreator creator;
        // An entity that cannot be described is skipped before anything has happened to it, so it
        // keeps its place in the selection and the others go on.
        if (!describe(id, creator)) continue;
        g_SelectionMark->RemoveEntity(id);
        if (!DeleteEntityWithUndo(id)) continue;
        // With recording off the newest action in the history would belong to an earlier edit, so
        // no deletion is noted then.
        if (CActionEntity* deletion = IsActionRecordingEnabled() ? NewestEntityDeletion() : nullptr) {
            deletions.push_back(deletion);
        }
        // The deletion has already run on the unedited entity; the new values exist only in the
        // creator.
        edit(creator);
        const uint32_t created = CreateEntityWithUndo(creator, false);
        // ID 0 means the creation was refused. Entities further down the list have not been
        // touched yet, so the loop can simply stop.
        if (created == 0) {
            refused = true;
            break;
        }
        g_SelectionMark->AddEntity(created);
        // Older actions naming the old ID must name the new one, or a later undo of them would
        // look for an entity that no longer exists.
        ReplaceEntityInHistory(id, created);
    }
    if (!refused) return true;
    UndoActionGroup();
    // The entities stand again, under the IDs their deletions now hold.
    for (CActionEntity* deletion : deletions) {
        // Only deletions noted above are looked at. An ID that names no entity after the undo is
        // left out of the selection.
        if (IsValidEntity(deletion->GetEntityID())) {
            g_SelectionMark->AddEntity(deletion->GetEntityID());
        }
    }
    // Drops the undone group from the redo list.
    BeginUndoGroup();
    EditorMessageBox(u"The entity cannot stand there with these properties.\nNothing has been changed.", u"Error",
                     MB_OK | MB_ICONERROR);
    return false;
}

// ------------------------------------------------------------------ base

class CEntityPropertiesDialog : public CDialogImplBase {
public:
    CEntityPropertiesDialog() : CDialogImplBase(kEntityPropertiesDialogId) {}

    BEGIN_MSG_MAP(CEntityPropertiesDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDOK, OnOk)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

protected:
    // Runs once the list control is bound. It fills m_List and keeps the handles of the items that
    // Apply reads back later.
    virtual void BuildItems() = 0;
    // True when the dialog may close.
    virtual bool Apply() = 0;

    // Reads the item's present text from the list, so it needs the window to exist. That holds
    // during Apply, as EndDialog is called only after it returns.
    std::u16string Value(HPROPERTY item) const { return m_List.GetItemValue(item, kEntityItemChars); }
    int32_t IntegerValue(HPROPERTY item) const { return LeadingInteger(Value(item)); }
    float FloatValue(HPROPERTY item) const { return static_cast<float>(LeadingDouble(Value(item))); }

    // The "Options" of a single entity: its type's name (not applied) and its
    // ID (not editable).
    void AddEntityOptions(uint32_t id, uint32_t type) {
        const HPROPERTY options = m_List.AddCategory(u"Options");
        m_List.AddItem(options, u"Type", PROPKIND_TEXT, EntityTypeName(type));
        m_List.EnableItem(m_List.AddItem(options, u"ID", PROPKIND_INTEGER, FormatDecimal(id)), FALSE);
    }
    // The "Options" of a selection: how many entities it holds.
    void AddSelectionOptions(size_t count) {
        const HPROPERTY options = m_List.AddCategory(u"Options");
        m_List.EnableItem(m_List.AddItem(options, u"Number of Entities", PROPKIND_INTEGER, FormatDecimal(count)), FALSE);
    }
    HPROPERTY AddPlayer(HPROPERTY category, int32_t player) {
        return m_List.AddItem(category, u"PlayerID", PROPKIND_LIST, FormatDecimal(player), PlayerChoices());
    }
    // Shown as text made by FormatFixed2. On OK the number is read from that text again, so what
    // is applied is the displayed figure and not the float it came from.
    HPROPERTY AddFloat(HPROPERTY category, const char16_t* name, double value) {
        return m_List.AddItem(category, name, PROPKIND_TEXT, FormatFixed2(value));
    }

    CPropertyListCtrl m_List;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        // Subclassing must come first, because BuildItems adds its items through m_List.
        m_List.SubclassWindow(GetDlgItem(kEntityPropertyListId));
        m_List.SetExtendedListStyle(PLS_EX_CATEGORIZED);
        BuildItems();
        return TRUE;
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
        if (Apply()) EndDialog(IDOK);
        return 0;
    }
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&) {
        EndDialog(IDCANCEL);
        return 0;
    }
};

// One entity, described when the dialog opens.
class CSingleEntityDialog : public CEntityPropertiesDialog {
public:
    // m_Shown is filled before the window exists and serves display only. OK works on a fresh
    // description of the entity, so fields the dialog does not offer come from the entity and not
    // from here.
    explicit CSingleEntityDialog(uint32_t id) : m_EntityID(id) { FillCreatorFromEntity(m_Shown, id); }

protected:
    // Runs the shared re-creation for a list of one ID. The edit is called before this returns, so
    // lambdas may capture this and locals by reference.
    bool Recreate(const TEdit& edit, const TDescribe& describe = DescribeFromEditing) {
        RecreateEntities({m_EntityID}, edit, describe);
        // Refused or not, the entity's state is settled: the dialog closes.
        return true;
    }

    // The entity's "Options" and its "Properties" category: the category.
    HPROPERTY AddOptionsAndProperties() {
        AddEntityOptions(m_EntityID, m_Shown.EntityType);
        return m_List.AddCategory(u"Properties");
    }
    HPROPERTY AddName(HPROPERTY category) {
        return m_List.AddItem(category, u"Script name", PROPKIND_TEXT, Tw::Utf8ToUtf16(m_Shown.Name.c_str()));
    }

    uint32_t m_EntityID;
    EGL::CEntityCreator m_Shown;
};

// ------------------------------------------------------- single dialogs

class CDlgEntity_Standard : public CSingleEntityDialog {
public:
    using CSingleEntityDialog::CSingleEntityDialog;

protected:
    // What a kind of entity shows and applies besides its player, name,
    // position and orientation.
    virtual void BuildMoreItems(HPROPERTY) {}
    // Called at the end of the shared edit, after the common fields are set, so an override has
    // the last word on the creator.
    virtual void ApplyMore(EGL::CEntityCreator&) {}

private:
    void BuildItems() override {
        const HPROPERTY properties = AddOptionsAndProperties();
        m_Player = AddPlayer(properties, m_Shown.PlayerID);
        m_Name = AddName(properties);
        m_X = AddFloat(properties, u"Position X", m_Shown.Position.X);
        m_Y = AddFloat(properties, u"Position Y", m_Shown.Position.Y);
        m_Orientation = AddFloat(properties, u"Orientation", RadiansToDialogDegrees(m_Shown.Orientation));
        BuildMoreItems(properties);
    }
    bool Apply() override {
        // The values are read inside the edit, while the dialog's window is still open. Fields not
        // assigned here, such as the scale, keep what the entity described.
        return Recreate([this](EGL::CEntityCreator& creator) {
            creator.PlayerID = IntegerValue(m_Player);
            creator.Name = Tw::Utf16ToUtf8(Value(m_Name)).c_str();
            creator.Position = EGL::C2DVector(FloatValue(m_X), FloatValue(m_Y));
            // Entered in degrees and stored in radians: 90 becomes about 1.5708.
            creator.Orientation = DialogDegreesToRadians(LeadingDouble(Value(m_Orientation)));
            ApplyMore(creator);
        });
    }

    HPROPERTY m_Player = nullptr, m_Name = nullptr, m_X = nullptr, m_Y = nullptr, m_Orientation = nullptr;
};

// An ambient sound keeps its volume as the health and its radius as the
// scale.  The sound type list is shown but not applied.
class CDlgEntity_Sound final : public CSingleEntityDialog {
public:
    using CSingleEntityDialog::CSingleEntityDialog;

private:
    void BuildItems() override {
        const HPROPERTY properties = AddOptionsAndProperties();
        m_Name = AddName(properties);
        const std::vector<std::u16string> sounds = SoundNames();
        // The handle is not kept, since this item is never read back; the list starts at the first
        // sound name.
        m_List.AddItem(properties, u"Type", PROPKIND_LIST, sounds.empty() ? std::u16string() : sounds.front(), sounds);
        m_Volume = m_List.AddItem(properties, u"Volume", PROPKIND_INTEGER, FormatDecimal(m_Shown.Health));
        m_Radius = AddFloat(properties, u"Radius", m_Shown.Scale);
        m_X = AddFloat(properties, u"Position X", m_Shown.Position.X);
        m_Y = AddFloat(properties, u"Position Y", m_Shown.Position.Y);
    }
    bool Apply() override {
        return Recreate([this](EGL::CEntityCreator& creator) {
            creator.Name = Tw::Utf16ToUtf8(Value(m_Name)).c_str();
            creator.Health = IntegerValue(m_Volume);
            creator.Scale = FloatValue(m_Radius);
            creator.Position = EGL::C2DVector(FloatValue(m_X), FloatValue(m_Y));
        });
    }

    HPROPERTY m_Name = nullptr, m_Volume = nullptr, m_Radius = nullptr, m_X = nullptr, m_Y = nullptr;
};

// A resource doodad's amount travels in its command line; its position is
// shown, not edited.
class CDlgEntity_Resources final : public CSingleEntityDialog {
public:
    using CSingleEntityDialog::CSingleEntityDialog;

private:
    void BuildItems() override {
        const HPROPERTY properties = AddOptionsAndProperties();
        m_Name = AddName(properties);
        EGL::CGameLogic* logic = EGL::CGameLogic::Get();
        EGL::IGUIInterface* gui = logic != nullptr ? logic->GetGUIInterface() : nullptr;
        // Without a running game logic or its GUI interface the live amount falls back to 0; it is
        // used only when the entity has no command line.
        const int32_t live = gui != nullptr ? gui->GetResourceDoodadAmount(m_EntityID) : 0;
        const int32_t amount = ResourceAmountOf(m_Shown.ScriptCommandLine.c_str(), live);
        m_Amount = m_List.AddItem(properties, u"Amount", PROPKIND_INTEGER, FormatDecimal(amount));
        m_List.EnableItem(AddFloat(properties, u"Position X", m_Shown.Position.X), FALSE);
        m_List.EnableItem(AddFloat(properties, u"Position Y", m_Shown.Position.Y), FALSE);
    }
    bool Apply() override {
        return Recreate([this](EGL::CEntityCreator& creator) {
            creator.Name = Tw::Utf16ToUtf8(Value(m_Name)).c_str();
            // The line is always written, so a doodad that had none gets one, and any other
            // command is replaced. An amount of 500 ends the line with ",500);".
            creator.ScriptCommandLine = FormatCommand(kResourceAmountCommand, IntegerValue(m_Amount)).c_str();
        });
    }

    HPROPERTY m_Name = nullptr, m_Amount = nullptr;
};

// An upgradable building's level travels in its command line, which OK
// replaces whole.
class CDlgEntity_BuildingUpgradable final : public CDlgEntity_Standard {
public:
    using CDlgEntity_Standard::CDlgEntity_Standard;

private:
    void BuildMoreItems(HPROPERTY properties) override {
        m_Order = m_List.AddItem(properties, u"AIBuildingOrder", PROPKIND_TEXT, FormatDecimal(m_Shown.AIBuildingOrder));
        const HPROPERTY upgrades = m_List.AddCategory(u"Upgrades/Improvements");
        // The level shown comes from the stored command line and not from the building itself;
        // only the choices are taken from the building's properties.
        m_Level = m_List.AddItem(upgrades, u"Upgrades", PROPKIND_LIST,
                                 FormatDecimal(UpgradeLevelOf(m_Shown.ScriptCommandLine.c_str())),
                                 NumberChoices(MaxUpgrades()));
    }
    void ApplyMore(EGL::CEntityCreator& creator) override {
        creator.AIBuildingOrder = IntegerValue(m_Order);
        // The pattern has one marker, its last argument being a fixed 0, so the second number of
        // FormatCommand is not used. Level 2 ends the line with ",2,0);".
        creator.ScriptCommandLine = FormatCommand(kUpgradeLevelCommand, IntegerValue(m_Level)).c_str();
    }
    int32_t MaxUpgrades() const {
        // A missing entity or one of another class gives null from the cast, and the result is
        // then 0, as it is without properties.
        const auto* building = dynamic_cast<EGL::CUpgradableBuilding*>(EditedEntity(m_EntityID));
        const EGL::CUpgradableBuildingProps* props = building != nullptr ? building->GetUpgradableProps() : nullptr;
        // Limited to 100 while still unsigned, so that a huge count can neither turn negative in
        // the cast nor fill the list without end.
        return props != nullptr ? static_cast<int32_t>(std::min<uint32_t>(props->MaxNumberOfUpgrades, 100)) : 0;
    }

    HPROPERTY m_Order = nullptr, m_Level = nullptr;
};

// An AI area definition keeps its bowmen (low half) and swordsmen (high
// half) in its health and its radius as scale x 1000.  The new values go
// into the creator the entity describes itself in, never into the entity:
// the deletion's undo then gives back the entity as it was.
class CDlgEntity_AreaDefinition final : public CSingleEntityDialog {
public:
    using CSingleEntityDialog::CSingleEntityDialog;

private:
    void BuildItems() override {
        const HPROPERTY properties = AddOptionsAndProperties();
        // Taken as unsigned so that the shift below brings in zeros even when the top bit is set.
        // A health of 196613 (0x00030005) shows 5 bowmen and 3 swordsmen.
        const uint32_t health = static_cast<uint32_t>(m_Shown.Health);
        m_Player = AddPlayer(properties, m_Shown.PlayerID);
        m_Bowmen = m_List.AddItem(properties, u"Bowman", PROPKIND_INTEGER, FormatDecimal(health & 0xFFFFu));
        m_Swordsmen = m_List.AddItem(properties, u"Swordsman", PROPKIND_INTEGER, FormatDecimal(health >> 16));
        m_Radius = AddFloat(properties, u"Radius", m_Shown.Scale * kAIAreaRadiusScale);
    }
    bool Apply() override {
        // Not an AI entity any more: nothing is done and the dialog stays.
        if (dynamic_cast<EGL::CAIEntity*>(EditedEntity(m_EntityID)) == nullptr) return false;
        // Each count is cut to 16 bits so it cannot spill into the other half: 65537 becomes 1 and
        // -1 becomes 65535.
        const uint32_t bowmen = static_cast<uint32_t>(IntegerValue(m_Bowmen)) & 0xFFFFu;
        const uint32_t swordsmen = static_cast<uint32_t>(IntegerValue(m_Swordsmen)) & 0xFFFFu;
        // Packs the two back: 5 bowmen and 3 swordsmen give 5 + 3 * 65536 = 196613. From 32768
        // swordsmen on the result is negative, which the unsigned read in BuildItems undoes.
        const int32_t health = static_cast<int32_t>(bowmen | (swordsmen << 16));
        const float scale = FloatValue(m_Radius) / kAIAreaRadiusScale;
        return Recreate(
            [this, health, scale](EGL::CEntityCreator& creator) {
                creator.Health = health;
                creator.Scale = scale;
                creator.PlayerID = IntegerValue(m_Player);
            },
            [](uint32_t id, EGL::CEntityCreator& creator) {
                // Looks the entity up again by ID and lets it describe itself; false makes
                // RecreateEntities skip it.
                EGL::CEntity* entity = EditedEntity(id);
                if (entity == nullptr) return false;
                entity->FillEntityCreator(creator);
                return true;
            });
    }

    HPROPERTY m_Player = nullptr, m_Bowmen = nullptr, m_Swordsmen = nullptr, m_Radius = nullptr;
};

// -------------------------------------------------------- multi dialogs

class CMultiEntityDialog : public CEntityPropertiesDialog {
public:
    // The list is kept by reference. It must outlive the modal dialog and must not change while
    // RecreateEntities walks it, even though that code removes and adds selection entries on the
    // way.
    explicit CMultiEntityDialog(const std::vector<uint32_t>& ids) : m_EntityIDs(ids) {}

protected:
    bool Recreate(const TEdit& edit) {
        RecreateEntities(m_EntityIDs, edit);
        return true;
    }

    const std::vector<uint32_t>& m_EntityIDs;
};

// Sets the player of every entity.
class CGUI_EntityPropertiesMultiStandard final : public CMultiEntityDialog {
public:
    using CMultiEntityDialog::CMultiEntityDialog;

private:
    void BuildItems() override {
        AddSelectionOptions(m_EntityIDs.size());
        // Player 0 is a fixed start value; OK applies it to every entity unless another is chosen.
        m_Player = AddPlayer(m_List.AddCategory(u"Properties"), 0);
    }
    bool Apply() override {
        return Recreate([this](EGL::CEntityCreator& creator) { creator.PlayerID = IntegerValue(m_Player); });
    }

    HPROPERTY m_Player = nullptr;
};

// Gives all selected sounds one volume and one radius, stored as Health and Scale like in the
// single dialog. Their names and positions stay their own, and the type list is shown without
// being applied.
class CGUI_EntityPropertiesMultiSound final : public CMultiEntityDialog {
public:
    using CMultiEntityDialog::CMultiEntityDialog;

private:
    void BuildItems() override {
        AddSelectionOptions(m_EntityIDs.size());
        const HPROPERTY sound = m_List.AddCategory(u"Sound-Properties");
        const std::vector<std::u16string> sounds = SoundNames();
        m_List.AddItem(sound, u"Type", PROPKIND_LIST, sounds.empty() ? std::u16string() : sounds.front(), sounds);
        m_Volume = m_List.AddItem(sound, u"Volume", PROPKIND_INTEGER, FormatDecimal(kMultiSoundVolume));
        m_Radius = m_List.AddItem(sound, u"Radius", PROPKIND_INTEGER, FormatDecimal(kMultiSoundRadius));
    }
    bool Apply() override {
        const int32_t volume = IntegerValue(m_Volume);
        // The radius is a whole number here, unlike the single dialog's, which reads a decimal.
        const float radius = static_cast<float>(IntegerValue(m_Radius));
        return Recreate([volume, radius](EGL::CEntityCreator& creator) {
            creator.Health = volume;
            creator.Scale = radius;
        });
    }

    HPROPERTY m_Volume = nullptr, m_Radius = nullptr;
};

// Sets one player and one upgrade level for all selected buildings. Each building's whole command
// line is replaced by the same text, and its other fields stay as described.
class CGUI_EntityPropertiesMultiBuildingUpgradable final : public CMultiEntityDialog {
public:
    using CMultiEntityDialog::CMultiEntityDialog;

private:
    void BuildItems() override {
        AddSelectionOptions(m_EntityIDs.size());
        EGL::CEntityCreator first;
        // The first building lends its player as the start value; the level starts at 0 regardless
        // of the command lines.
        if (!m_EntityIDs.empty()) FillCreatorFromEntity(first, m_EntityIDs.front());
        m_Player = AddPlayer(m_List.AddCategory(u"Properties"), first.PlayerID);
        m_Level = m_List.AddItem(m_List.AddCategory(u"Upgrades/Improvements"), u"Upgrades", PROPKIND_LIST, u"0",
                                 NumberChoices(kMultiUpgradeLevels));
    }
    bool Apply() override {
        const int32_t player = IntegerValue(m_Player);
        // Built once and shared by all entities; the capture by reference holds because Recreate
        // finishes first. Level 2 ends the line with ",2,0);", and as both upgrade patterns agree
        // up to the first number, UpgradeLevelOf reads this form as well.
        const std::string command = FormatCommand(kUpgradeStateCommand, IntegerValue(m_Level), 0);
        return Recreate([player, &command](EGL::CEntityCreator& creator) {
            creator.PlayerID = player;
            creator.ScriptCommandLine = command.c_str();
        });
    }

    HPROPERTY m_Player = nullptr, m_Level = nullptr;
};

}  // namespace

// The first test that fits wins, so an entity with a resource good is a resource even if it would
// also pass a later test.
EEntityDialogKind ClassifyEntityForDialog(uint32_t entityID) {
    EGL::CEntity* entity = EditedEntity(entityID);
    if (entity == nullptr) return EntityDialogNoEntity;
    if (EGL::GetEntityResourceGoodType(entity) != 0) return EntityDialogResource;
    if (dynamic_cast<EGL::IEntitySound*>(entity) != nullptr) return EntityDialogSound;
    if (dynamic_cast<EGL::CUpgradableBuilding*>(entity) != nullptr) return EntityDialogUpgradable;
    EGL::CEntityCreator creator;
    // The next kind is known by its type name alone, so the creator is filled just to get the
    // type. If the name cannot be looked up, the entity counts as standard.
    FillCreatorFromEntity(creator, entityID);
    if (EntityTypeName(creator.EntityType) == u"S_AIAreaDefinition") return EntityDialogAIArea;
    return EntityDialogStandard;
}

INT_PTR OpenEntityProperties(uint32_t entityID) {
    const HWND parent = GetActiveWindow();
    switch (ClassifyEntityForDialog(entityID)) {
        case EntityDialogStandard: return CDlgEntity_Standard(entityID).DoModal(parent);
        case EntityDialogSound: return CDlgEntity_Sound(entityID).DoModal(parent);
        case EntityDialogResource: return CDlgEntity_Resources(entityID).DoModal(parent);
        case EntityDialogUpgradable: return CDlgEntity_BuildingUpgradable(entityID).DoModal(parent);
        case EntityDialogAIArea: return CDlgEntity_AreaDefinition(entityID).DoModal(parent);
        default: return 0;
    }
}

INT_PTR OpenEntityPropertiesMulti(const std::vector<uint32_t>& entityIDs) {
    if (entityIDs.empty()) return 0;
    EEntityDialogKind kind = ClassifyEntityForDialog(entityIDs.front());
    for (uint32_t id : entityIDs) {
        // Once one entity differs the kind is standard and stays so, since every later difference
        // sets the same value. Two sounds and a resource give the standard dialog.
        if (ClassifyEntityForDialog(id) != kind) kind = EntityDialogStandard;
    }
    const HWND parent = GetActiveWindow();
    switch (kind) {
        case EntityDialogStandard:
        // Resource doodads have no amount field for several at once; they only get a player.
        case EntityDialogResource: return CGUI_EntityPropertiesMultiStandard(entityIDs).DoModal(parent);
        case EntityDialogSound: return CGUI_EntityPropertiesMultiSound(entityIDs).DoModal(parent);
        case EntityDialogUpgradable: return CGUI_EntityPropertiesMultiBuildingUpgradable(entityIDs).DoModal(parent);
        default: return 0;
    }
}

void SetEntitySelectionMark(IEntitySelectionMark* selection) {
    g_SelectionMark = selection != nullptr ? selection : &g_ProcessSelection;
}

// Widened before multiplying, so the product is a double: 1.5707964f gives about 90.
double RadiansToDialogDegrees(float radians) { return static_cast<double>(radians) * kDialogDegreesPerRadian; }

float DialogDegreesToRadians(double degrees) { return static_cast<float>(degrees * kDialogRadiansPerDegree); }

}  // namespace Editor
