/*
 * Selects map entities by click or band and moves, clones, turns, scales, deletes or changes the
 * selected ones. An operation runs in three stages: Start turns the selection into creators in
 * m_Moved and, except for clones, deletes the entities; Update computes previews from those
 * creators; a Finish method creates the entities again with their new values. m_Mode says which
 * operation is running and keeps a second one from starting. Recreated entities have new
 * identifiers, so Recreate also updates the undo history and the selection.
 */
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/EntityPreviewDisplay.h"
#include "MapEditor/Tools/EntitySelection/SelectionBand.h"
#include "MapEditor/Tools/EntityToolOutlines.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Strings/Utf.h"

namespace {

constexpr int32_t kSelectionKeyBackspace = 8;
constexpr int32_t kSelectionKeyShift = 16;
constexpr int32_t kSelectionKeyCtrl = 17;
constexpr int32_t kSelectionKeyB = 66;
constexpr int32_t kSelectionKeyS = 83;
constexpr int32_t kSelectionKeyPlus = 107;
constexpr int32_t kSelectionKeyMinus = 109;
// In pixels, the sum of the horizontal and vertical distance.
constexpr float kSelectionBandClick = 10.0f;
constexpr float kSelectionTurnStep = 5.0f;
constexpr float kSelectionGridTurnStep = 30.0f;
constexpr float kSelectionRadiansPerDegree = 0.017453292f;
constexpr float kSelectionDegreesPerRadian = 57.29578f;
constexpr float kSelectionFullTurn = 6.2831855f;
constexpr double kSelectionMoveTolerance = 1e-10;
constexpr float kSelectionScalePerStep = 1.0f / 20.0f;
// The bits are exactly 0.8f - 1 and 1.2f - 1, about -0.2 and 0.2, so an entity of scale 1 can just
// reach either end of the allowed range.
const float kSelectionDeltaLow = std::bit_cast<float>(0xBE4CCCCCu);
const float kSelectionDeltaHigh = std::bit_cast<float>(0x3E4CCCD0u);
constexpr float kSelectionScaleLow = 0.8f;
constexpr float kSelectionScaleHigh = 1.2f;
constexpr const char* kSelectionUpgradeStatement = "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,";

// Every entity of the map, in slot order.
template <typename Function>
void ForEachMapEntity(Function function) {
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && !entity->IsRemoved()) function(*entity);
    }
}

}  // namespace

// Reads the number behind the first such statement. A line without the statement, or with no
// number after it, gives 0. A statement ending in "ID,2,0);" gives 2.
int32_t UpgradeLevelInCommandLine(const std::string& commandLine) {
    const size_t at = commandLine.find(kSelectionUpgradeStatement);
    if (at == std::string::npos) return 0;
    const std::string number = commandLine.substr(at + std::char_traits<char>::length(kSelectionUpgradeStatement));
    // As "%i" reads: decimal, 0x hexadecimal or 0 octal, signed; held
    // within 32 bits.
    const long long value = std::strtoll(number.c_str(), nullptr, 0);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::string SetUpgradeLevelInCommandLine(const std::string& commandLine, int32_t level) {
    const std::string statement = kSelectionUpgradeStatement + std::to_string(level) + ",0);";
    const size_t at = commandLine.find(kSelectionUpgradeStatement);
    if (at == std::string::npos) return commandLine + statement;
    // The old statement ends at the first ");" behind its start, so commands before and after it
    // are kept. If it is never closed, everything from its start on is replaced. Without a
    // statement the new one is appended.
    const size_t close = commandLine.find(");", at);
    const size_t end = close == std::string::npos ? commandLine.size() : close + 2;
    return commandLine.substr(0, at) + statement + commandLine.substr(end);
}

// ------------------------------------------------------------------ tool

CTool_EntitySelection::CTool_EntitySelection() : ITool(300, 210, &m_Dialog), m_Dialog(*this) {}

CTool_EntitySelection::~CTool_EntitySelection() = default;

void CTool_EntitySelection::Activate() {
    m_Mode = ModeIdle;
    m_Toggle = false;
    m_Placement = false;
    ClearOperation();
}

void CTool_EntitySelection::ClearOperation() {
    // Drops the creators too. Once Start has deleted the originals, these are what the Finish
    // methods make the entities from, so they call this last.
    m_Moved.clear();
    m_Previews.clear();
    ClearEntityPreviewsInDisplay();
    m_ShownInDisplay = false;
}

void CTool_EntitySelection::OnMapChanged() {
    // The marked identifiers belong to the map before, so they have to go before the list is
    // filled again.
    GetSelectionMark().Clear();
    ClearOperation();
    m_Mode = ModeIdle;
    m_Dialog.RefreshList();
}

bool CTool_EntitySelection::IsWithinLimit() const {
    const uint32_t count = GetSelectionMark().GetCount();
    if (count <= kSelectionLimit) return true;
    std::u16string text = Editor::LoadResourceString(133);
    for (const uint32_t value : {count, kSelectionLimit}) {
        const size_t at = text.find(u"%i");
        // Each value takes the first "%i" still left, so the count fills the first and the limit
        // the second. Digits put in contain no "%i" themselves.
        if (at != std::u16string::npos) text.replace(at, 2, Tw::Utf8ToUtf16(std::to_string(value)));
    }
    Editor::EditorMessageBox(text, Editor::LoadResourceString(224), Platform::Win::MB_OK);
    return false;
}

bool CTool_EntitySelection::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
    switch (event.GetEventId()) {
        case Tw::EventKeyDown:
            return key != nullptr && HandleKeyDown(key->m_KeyData & 0xFFFF);
        case Tw::EventKeyUp:
            return key != nullptr && HandleKeyUp(key->m_KeyData & 0xFFFF);
        case Tw::EventMouseButtonDown:
            return mouse != nullptr && HandleButtonDown(mouse->m_KeyData, mouse->m_Clicks);
        case Tw::EventMouseButtonUp:
            return mouse != nullptr && HandleButtonUp(mouse->m_KeyData);
        case Tw::EventMouseWheel:
            if (mouse == nullptr || m_Mode == ModeIdle) return false;
            // One step an event, whatever the size of the delta. Steps are counted in every mode
            // but idle, yet only turning and scaling read them, and both start from 0.
            m_WheelSteps += mouse->m_Delta >= 1 ? 1 : -1;
            return true;
        default:
            return false;
    }
}

bool CTool_EntitySelection::HandleButtonDown(int32_t keyData, int32_t clicks) {
    if ((keyData & Tw::kMouseButtonRight) != 0) {
        if (m_Mode != ModeIdle) return true;
        if (!IsWithinLimit()) return true;
        const bool clone = (keyData & Tw::kKeyDataCtrl) != 0;
        // Set before Start, which takes the grab point only in these two modes.
        m_Mode = clone ? ModeCloning : ModeMoving;
        Start(clone);
        return true;
    }
    if ((keyData & Tw::kMouseButtonLeft) == 0) return false;
    if (clicks == 2) {
        const CSupport_SelectionMark& selection = GetSelectionMark();
        // The first click of the pair has already selected the entity, so a double click needs
        // exactly one selected and no Ctrl held.
        if (!m_Toggle && selection.GetCount() == 1) {
            EntityToolOpenProperties({selection.GetAt(0)});
            m_Dialog.RefreshList();
        }
        return true;
    }
    if (m_Mode != ModeIdle) return true;
    m_Mode = ModeBand;
    // Paired with the release in EndBand.
    EntityToolCaptureMouse(true);
    m_BandStartX = static_cast<float>(MouseScreenPosition.X);
    m_BandStartY = static_cast<float>(MouseScreenPosition.Y);
    return true;
}

bool CTool_EntitySelection::HandleButtonUp(int32_t keyData) {
    // A button ends only the mode it began, so releasing the left one during a move changes
    // nothing.
    if ((keyData & Tw::kMouseButtonLeft) != 0 && m_Mode == ModeBand) {
        EndBand();
    } else if ((keyData & Tw::kMouseButtonRight) != 0 && (m_Mode == ModeMoving || m_Mode == ModeCloning)) {
        FinishMoving();
    } else {
        return false;
    }
    // Reset only after the finishing call, because FinishMoving reads the mode to tell a move from
    // a clone.
    m_Mode = ModeIdle;
    m_Dialog.RefreshList();
    return true;
}

// With Ctrl held an entity already selected is taken out; otherwise it is added.
void CTool_EntitySelection::ApplyToSelection(uint32_t id) {
    CSupport_SelectionMark& selection = GetSelectionMark();
    if (m_Toggle && selection.Contains(id)) {
        selection.Remove(id);
    } else {
        selection.Add(id);
    }
}

void CTool_EntitySelection::EndBand() {
    EntityToolCaptureMouse(false);
    // Without Ctrl the new choice replaces the old one, so a click on empty ground clears the
    // selection.
    if (!m_Toggle) GetSelectionMark().Clear();
    m_BandEndX = static_cast<float>(MouseScreenPosition.X);
    m_BandEndY = static_cast<float>(MouseScreenPosition.Y);
    // Offsets of 4 and 5 add up to 9 and count as a click; 6 and 4 reach 10 and make a band.
    if (std::abs(m_BandEndX - m_BandStartX) + std::abs(m_BandEndY - m_BandStartY) < kSelectionBandClick) {
        if (const uint32_t picked = PickEntityUnderMouse()) ApplyToSelection(picked);
        return;
    }
    // The band may be dragged in any direction, so its edges are sorted first.
    const float left = std::min(m_BandStartX, m_BandEndX), right = std::max(m_BandStartX, m_BandEndX);
    const float top = std::min(m_BandStartY, m_BandEndY), bottom = std::max(m_BandStartY, m_BandEndY);
    std::vector<uint32_t> inside;
    ForEachMapEntity([&](const EGL::CEntity& entity) {
        // An entity is tested by one point, its position at terrain height, and not by the extent
        // of its model. Points on the frame itself are outside.
        const SGridPoint square = WorldToGridRounded(entity.Position, 0);
        const float z = static_cast<float>(GetTerrainHeight(square.X, square.Y));
        float sx = 0.0f, sy = 0.0f;
        if (!EntityToolWorldToScreen(entity.Position.X, entity.Position.Y, z, sx, sy)) return;
        if (sx > left && sx < right && sy > top && sy < bottom) inside.push_back(entity.GetID());
    });
    for (const uint32_t id : inside) ApplyToSelection(id);
}

bool CTool_EntitySelection::HandleKeyDown(int32_t code) {
    switch (code) {
        case kSelectionKeyBackspace:
            if (m_Mode == ModeIdle) DeleteSelection();
            return true;
        case kSelectionKeyShift:
        case kSelectionKeyS:
            // Key repeat while the key is held finds the mode no longer idle and does nothing, so
            // the wheel count is not reset in the middle of a turn.
            if (m_Mode == ModeIdle && IsWithinLimit()) {
                m_WheelSteps = 0;
                m_Mode = code == kSelectionKeyShift ? ModeRotating : ModeScaling;
                Start(false);
            }
            return true;
        case kSelectionKeyCtrl:
            m_Toggle = true;
            return true;
        case kSelectionKeyB:
            m_Placement = false;
            return true;
        case kSelectionKeyPlus:
        case kSelectionKeyMinus:
            if (m_Mode == ModeIdle) ChangeUpgradeLevel(code == kSelectionKeyPlus ? 1 : -1);
            m_Dialog.RefreshList();
            return true;
        default:
            return false;
    }
}

bool CTool_EntitySelection::HandleKeyUp(int32_t code) {
    switch (code) {
        case kSelectionKeyShift:
        case kSelectionKeyS: {
            // The released key has to match the mode: letting go of Shift while scaling with S
            // does not end the scaling.
            const bool turning = code == kSelectionKeyShift && m_Mode == ModeRotating;
            const bool scaling = code == kSelectionKeyS && m_Mode == ModeScaling;
            if (!turning && !scaling) return false;
            if (turning) {
                FinishTurning();
            } else {
                FinishScaling();
            }
            m_Mode = ModeIdle;
            m_Dialog.RefreshList();
            return false;
        }
        case kSelectionKeyCtrl:
            m_Toggle = false;
            return true;
        case kSelectionKeyB:
            m_Placement = true;
            return true;
        default:
            return false;
    }
}

// Swaps the selected entities for creators in m_Moved. The Finish methods open no undo group of
// their own, so the deletions here and the later creations share the one begun here.
void CTool_EntitySelection::Start(bool clone) {
    m_Previews.clear();
    m_ScaleDelta = 0.0f;
    // Nothing selected: nothing to record, and the redo list stays.
    if (m_Moved.empty() && GetSelectionMark().GetCount() == 0) return;
    BeginUndoGroup();
    if (m_Mode == ModeMoving || m_Mode == ModeCloning) m_Grab = EGL::C2DVector(SurfacePick.X, SurfacePick.Y);
    if (m_Moved.empty()) {
        std::vector<uint32_t> ids;
        GetSelectionMark().CopySelectionTo(ids);
        // The old identifiers are about to disappear; Recreate marks the new ones at the end.
        GetSelectionMark().Clear();
        for (const uint32_t id : ids) {
            auto creator = std::make_unique<EGL::CEntityCreator>();
            // The description has to be taken while the entity still exists, so it comes before
            // the deletion. Entities that cannot be described or deleted are left out of the
            // operation.
            if (!FillCreatorFromEntity(*creator, id)) continue;
            if (!clone && !DeleteEntityWithUndo(id)) continue;
            m_Moved.emplace_back(id, std::move(creator));
        }
    }
}

bool CTool_EntitySelection::MovedPlacement(const EGL::CEntityCreator& creator, EGL::C2DVector& position,
                                           float& angle) const {
    const EGL::C2DVector pick(SurfacePick.X, SurfacePick.Y);
    // One entity goes where the mouse points, several keep their places
    // to each other.
    position = m_Moved.size() == 1 ? pick : creator.Position + (pick - m_Grab);
    angle = creator.Orientation;
    return FitEntityPlacement(creator.EntityType, creator.PlayerID, position, angle, m_Placement);
}

// Works from the creator's original values and the total of wheel steps, so repeated updates add
// up no rounding errors. Three grid steps turn an entity 90 degrees: one standing 10 to the right
// of the centre, at offset (10, 0), goes to (0, 10).
bool CTool_EntitySelection::TurnedPlacement(const EGL::CEntityCreator& creator, EGL::C2DVector& position,
                                            float& angle) const {
    const float step = EntityToolAlignsToGrid() ? kSelectionGridTurnStep : kSelectionTurnStep;
    const float degrees = creator.Orientation * kSelectionDegreesPerRadian + step * static_cast<float>(m_WheelSteps);
    // The remainder keeps the sign.
    angle = std::fmod(degrees * kSelectionRadiansPerDegree, kSelectionFullTurn);
    EGL::C2DVector centre;
    for (const SMovedEntity& moved : m_Moved) centre = centre + moved.second->Position;
    // The count is not 0 here, since the callers ask from within a loop over m_Moved. A single
    // entity is its own centre and so turns on the spot.
    centre = EGL::C2DVector(centre.X / static_cast<float>(m_Moved.size()), centre.Y / static_cast<float>(m_Moved.size()));
    // Taking the remainder may shift this by a full turn, which makes no difference to sine and
    // cosine.
    const float turn = angle - creator.Orientation;
    const float c = std::cos(turn), s = std::sin(turn);
    const EGL::C2DVector offset = creator.Position - centre;
    position = centre + EGL::C2DVector(offset.X * c - offset.Y * s, offset.X * s + offset.Y * c);
    return CanPlaceEntity(creator.EntityType, creator.PlayerID, position.X, position.Y, angle, m_Placement);
}

float CTool_EntitySelection::TurnedScale(const EGL::CEntityCreator& creator) const {
    // The creator keeps its starting scale until the end: 0.9 with a delta of 0.15 gives 1.05,
    // while 1.1 with 0.2 stops at 1.2.
    return std::clamp(creator.Scale + m_ScaleDelta, kSelectionScaleLow, kSelectionScaleHigh);
}

void CTool_EntitySelection::FoldWheelIntoScale() {
    // The limit applies to the delta itself, so turning the wheel past the end stores no surplus:
    // six steps up stop near 0.2, and a later step down takes effect at once, giving about 0.15.
    m_ScaleDelta = std::clamp(m_ScaleDelta + static_cast<float>(m_WheelSteps) * kSelectionScalePerStep,
                              kSelectionDeltaLow, kSelectionDeltaHigh);
    // The steps are now part of the delta; keeping them would add them again at the next call.
    m_WheelSteps = 0;
}

void CTool_EntitySelection::Update(float) {
    // Relies on the order of the mode values: the modes with previews are ModeMoving and those
    // after it. Render makes the same comparison.
    if (m_Mode < ModeMoving) return;
    if (m_Mode == ModeScaling) FoldWheelIntoScale();
    m_Previews.clear();
    for (const SMovedEntity& moved : m_Moved) {
        const EGL::CEntityCreator& creator = *moved.second;
        SEntityToolPreview preview;
        preview.Type = creator.EntityType;
        preview.Model = EntityTypePreviewModel(creator.EntityType);
        EGL::C2DVector position = creator.Position;
        float angle = creator.Orientation;
        preview.Scale = creator.Scale;
        if (m_Mode == ModeRotating) {
            preview.Valid = TurnedPlacement(creator, position, angle);
            const SGridPoint square = WorldToGridRounded(position, 0);
            preview.Z = static_cast<float>(GetTerrainHeight(square.X, square.Y));
        } else {
            if (m_Mode == ModeScaling) {
                // Scaling leaves the place as it was, so no placement test is made.
                preview.Valid = true;
                preview.Scale = TurnedScale(creator);
            } else {
                preview.Valid = MovedPlacement(creator, position, angle);
            }
            // Uses the position after MovedPlacement has worked on it, so the height belongs to
            // the spot where the preview really stands.
            preview.Z = static_cast<float>(GetPlacementHeight(creator.EntityType, position));
        }
        preview.X = position.X;
        preview.Y = position.Y;
        preview.Angle = angle;
        // A move or a clone shows the ground a building would take.
        if (m_Mode == ModeMoving || m_Mode == ModeCloning) FillEntityToolOutlines(preview);
        m_Previews.push_back(preview);
    }
    m_ShownInDisplay = ShowEntityPreviewsInDisplay(m_Previews);
}

void CTool_EntitySelection::Render() {
    if (m_Mode == ModeBand) {
        RenderSelectionBand(m_BandStartX, m_BandStartY, static_cast<float>(MouseScreenPosition.X),
                            static_cast<float>(MouseScreenPosition.Y));
    }
    if (m_Mode >= ModeMoving && !m_ShownInDisplay) RenderEntityToolPreviews(m_Previews);
}

// Creates the entity and selects it. The new entity has another identifier than the one it stands
// for, so the history is told of the change; a clone passes false because its original still
// exists under the old one.
uint32_t CTool_EntitySelection::Recreate(uint32_t oldID, EGL::CEntityCreator& creator, bool replace) {
    const uint32_t id = CreateEntityWithUndo(creator, false);
    if (id == 0) return 0;
    if (replace) ReplaceEntityInHistory(oldID, id);
    GetSelectionMark().Add(id);
    return id;
}

void CTool_EntitySelection::FinishMoving() {
    const EGL::C2DVector offset = EGL::C2DVector(SurfacePick.X, SurfacePick.Y) - m_Grab;
    if (!m_Moved.empty() &&
        (std::abs(offset.X) > kSelectionMoveTolerance || std::abs(offset.Y) > kSelectionMoveTolerance)) {
        MarkMapModified();
    }
    const bool moving = m_Mode == ModeMoving;
    for (SMovedEntity& moved : m_Moved) {
        EGL::CEntityCreator& creator = *moved.second;
        EGL::C2DVector position;
        float angle = 0.0f;
        // A place that does not fit leaves the creator untouched, so a moved entity comes back
        // where it was picked up.
        if (MovedPlacement(creator, position, angle)) {
            creator.Position = position;
            creator.Orientation = angle;
        }
        Recreate(moved.first, creator, moving);
    }
    ClearOperation();
}

void CTool_EntitySelection::FinishTurning() {
    // Every place first: they turn about the middle of the places before.
    struct STurned {
        bool Fits;
        EGL::C2DVector Position;
        float Angle;
    };
    std::vector<STurned> turned;
    // Storing a new position in a creator would shift the centre for the entities after it, so the
    // results wait in this list until all are known.
    for (const SMovedEntity& moved : m_Moved) {
        STurned place{false, {}, 0.0f};
        place.Fits = TurnedPlacement(*moved.second, place.Position, place.Angle);
        turned.push_back(place);
    }
    for (size_t i = 0; i < m_Moved.size(); ++i) {
        EGL::CEntityCreator& creator = *m_Moved[i].second;
        // Entities are judged one by one: one that does not fit keeps its old place and angle
        // while the others turn.
        if (turned[i].Fits) {
            creator.Position = turned[i].Position;
            creator.Orientation = turned[i].Angle;
        }
        Recreate(m_Moved[i].first, creator, true);
    }
    if (!m_Moved.empty()) MarkMapModified();
    ClearOperation();
}

void CTool_EntitySelection::FinishScaling() {
    // Takes in wheel steps that arrived after the last Update.
    FoldWheelIntoScale();
    for (SMovedEntity& moved : m_Moved) {
        moved.second->Scale = TurnedScale(*moved.second);
        Recreate(moved.first, *moved.second, true);
    }
    if (!m_Moved.empty()) MarkMapModified();
    ClearOperation();
}

void CTool_EntitySelection::DeleteSelection() {
    std::vector<uint32_t> ids;
    // Leaves before the undo group is begun, so a key press with nothing selected does not touch
    // the history.
    if (GetSelectionMark().CopySelectionTo(ids) == 0) return;
    BeginUndoGroup();
    GetSelectionMark().Clear();
    for (const uint32_t id : ids) DeleteEntityWithUndo(id);
    MarkMapModified();
    m_Dialog.RefreshList();
}

void CTool_EntitySelection::ChangeUpgradeLevel(int32_t delta) {
    std::vector<uint32_t> ids;
    if (GetSelectionMark().CopySelectionTo(ids) == 0) return;
    BeginUndoGroup();
    bool changed = false;
    for (const uint32_t id : ids) {
        EGL::CEntityCreator creator;
        if (!FillCreatorFromEntity(creator, id)) continue;
        const auto* upgradable = dynamic_cast<const EGL::CUpgradableBuildingProps*>(EntityTypeProps(creator.EntityType));
        if (upgradable == nullptr) continue;
        const std::string commandLine = creator.ScriptCommandLine.c_str();
        // Added in 64 bits, because the number in the script can be the largest 32-bit value and
        // one more would overflow.
        const int64_t level = int64_t{UpgradeLevelInCommandLine(commandLine)} + delta;
        // A level outside 0 to the type's maximum skips just this building: with a maximum of 2, a
        // building at 2 stays as it is on plus while the others rise.
        if (level < 0 || level > static_cast<int64_t>(upgradable->MaxNumberOfUpgrades)) continue;
        // Only the level's statement changes; the rest of the script stays.
        creator.ScriptCommandLine = SetUpgradeLevelInCommandLine(commandLine, static_cast<int32_t>(level)).c_str();
        // The changed creator is complete before the old entity is deleted, so an entity skipped
        // by one of the checks above is never removed.
        if (!DeleteEntityWithUndo(id)) continue;
        Recreate(id, creator, true);
        changed = true;
    }
    if (changed) MarkMapModified();
}

void CTool_EntitySelection::SetPlayerOfSelection(int32_t player) {
    std::vector<uint32_t> ids;
    if (GetSelectionMark().CopySelectionTo(ids) == 0) return;
    BeginUndoGroup();
    // Filled again by Recreate, so afterwards only entities that were made again are selected.
    GetSelectionMark().Clear();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (IsMapFileDontSave(*it)) continue;
        EGL::CEntityCreator creator;
        if (!FillCreatorFromEntity(creator, *it)) continue;
        // The player is changed only in the description; the entity is then deleted and created
        // again from it.
        creator.PlayerID = player;
        if (!DeleteEntityWithUndo(*it)) continue;
        Recreate(*it, creator, true);
    }
    MarkMapModified();
    m_Dialog.RefreshList();
}

void CTool_EntitySelection::SelectAll() {
    // Adds without regard to the selection limit; that is tested when a move, clone, turn or
    // scaling is about to start.
    ForEachMapEntity([](const EGL::CEntity& entity) { GetSelectionMark().Add(entity.GetID()); });
    m_Dialog.RefreshList();
}

bool CTool_EntitySelection::ShowEntity(uint32_t id) {
    EGL::CEntityCreator creator;
    // Both tests come before the selection is cleared, so a failed call leaves the selection and
    // the camera as they were.
    if (!IsValidEntity(id) || !FillCreatorFromEntity(creator, id)) return false;
    GetSelectionMark().Clear();
    GetSelectionMark().Add(id);
    EntityToolShowOnCamera(creator.Position.X, creator.Position.Y);
    m_Dialog.RefreshList();
    return true;
}
