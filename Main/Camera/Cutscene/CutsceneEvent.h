#pragma once
// ECam::CCutsceneEvent and the camera, text and script events of a cutscene,
// the transition ID manager of the camera events and the event-type registry
// the cutscene editor creates new events from.
//
// Every event has a turn, a name, a position and a look-at point; the event
// kind (the id of Tw::CEvent, stored as "EventType") is 0 for the base, 1 for
// camera keys, 2 for text and script events and 3 for the game logic's events.

#include <cstdint>
#include <map>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class CMemberTable;
}  // namespace Tw

namespace ECam {

using Platform::Gfx::Vec3;

enum ECutsceneEventKind : int32_t {
    EventKindAny = 0,
    EventKindCamera = 1,
    EventKindText = 2,
    EventKindLogic = 3,
};

class CCutsceneEvent : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x631E0B93;

    CCutsceneEvent() : CCutsceneEvent(EventKindAny, "UNKNWON") {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Every event class answers the base identifier too.
    void* CastToIdentifier(uint32_t id) override {
        return id == kClassId || id == GetClassIdentifier() ? this : nullptr;
    }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    virtual Tw::CStr GetTypeName() const { return " "; }
    virtual void Execute() {}
    // The values the editor's event dialog offers.
    virtual bool HasProperty(const char*) const { return false; }
    // Called once an event has been read from a file.
    virtual void OnLoaded() {}
    virtual void SetPosition(const Vec3& v) { m_Position = v; }
    const Vec3& GetPosition() const { return m_Position; }
    const Vec3& GetLookAt() const { return m_LookAt; }
    virtual void SetLookAt(const Vec3& v) { m_LookAt = v; }

    int32_t GetKind() const { return static_cast<int32_t>(m_EventId); }
    int32_t GetTurn() const { return m_Turn; }
    // Only through CCutscene::RetimeEvent once the event is in a cutscene.
    void SetTurn(int32_t turn) { m_Turn = turn; }
    const Tw::CStr& GetName() const { return m_Name; }
    void SetName(const Tw::CStr& name) { m_Name = name; }

    static Tw::CMemberTable& MemberTable();

protected:
    CCutsceneEvent(int32_t kind, const char* name) : Tw::CEvent(static_cast<uint32_t>(kind)), m_Name(name) {}
    // The base part as a base block, for the derived classes.
    void SerializeBase(Tw::ISerializer* serializer);

    int32_t m_Turn = 0;
    Tw::CStr m_Name;
    Vec3 m_Position{0, 0, 0};
    Vec3 m_LookAt{0, 0, 0};
};

// The transitions of the camera keys (the numbers of their ID manager).
enum ECameraTransition : uint32_t {
    TransitionNone = 0,
    TransitionFly = 1,  // "Camera Fly (DON'T USE THIS)": the path stands still
    TransitionLinear = 2,
    TransitionJump = 3,
    TransitionNewFly = 4,
    TransitionCubic = 5,
};
constexpr uint32_t kTransitionIDManagerKey = 0xF550C703;

// The transition ID manager, created and registered on first need.
Tw::CIDManager* GetTransitionIDManager();

class CCutsceneEventCamera final : public CCutsceneEvent {
public:
    static constexpr uint32_t kClassId = 0x33C89543;

    CCutsceneEventCamera() : CCutsceneEvent(EventKindCamera, "CAMERA_EVENT") { GetTransitionIDManager(); }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    Tw::CStr GetTypeName() const override { return "Camera"; }
    void Execute() override;
    bool HasProperty(const char* name) const override;
    // A transition of 0 (none or empty in the file) becomes 1.
    void OnLoaded() override;

    uint32_t Transition = TransitionNewFly;
    float FOV = 45;
    float FarClipPlane = 100000;
    bool LookFarAway = true;

    static Tw::CMemberTable& MemberTable();
};

// Shows a line of text through the script functions Cutscene_SetText or
// Cutscene_SetTextRaw.
class CCutsceneEventText final : public CCutsceneEvent {
public:
    static constexpr uint32_t kClassId = 0x4DFABF24;
    // The chunk holds at most this many characters; the rest is cut.
    static constexpr uint32_t kMaxChunkChars = 2047;

    CCutsceneEventText() : CCutsceneEvent(EventKindText, "TEXT_EVENT") {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    Tw::CStr GetTypeName() const override { return "Text"; }
    void Execute() override;
    bool HasProperty(const char* name) const override;
    void ClearPosition() { m_Position = {0, 0, 0}; }
    // The chunk Execute runs; empty when both texts are empty.
    Tw::CStr MakeChunk() const;

    Tw::CStr Text;
    Tw::CStr TextRaw;

    static Tw::CMemberTable& MemberTable();
};

class CCutsceneEventScript final : public CCutsceneEvent {
public:
    static constexpr uint32_t kClassId = 0xF72405B3;

    CCutsceneEventScript() : CCutsceneEvent(EventKindText, "SCRIPT_EVENT") {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    Tw::CStr GetTypeName() const override { return "Script"; }
    void Execute() override;
    bool HasProperty(const char* name) const override;
    void ClearPosition() { m_Position = {0, 0, 0}; }

    Tw::CStr Script;

    static Tw::CMemberTable& MemberTable();
};

// Runs a chunk in the script state the camera is attached to; nothing
// without one.  A chunk that fails is reported by the script host and the
// cutscene plays on.
void RunCutsceneChunk(const Tw::CStr& chunk, const char* chunkName);

// Answers whether name is one of the null-terminated list.
bool IsPropertyOf(const char* name, const char* const* list);

// The event-type registry: class identifiers (ordered unsigned) with the
// names the cutscene editor shows.
void AddEventType(uint32_t classId, const char* displayName);
void ListEventTypeNames(std::vector<Tw::CStr>& names);
// The base event class or a registered event type.
bool IsCutsceneEventClassId(uint32_t classId);
// A new event of the first type whose display name equals the name exactly;
// null when none does.  Owned by the caller.
CCutsceneEvent* CreateEventByTypeName(const char* displayName);
// Drops the registry and the transition ID manager (the cutscene manager's
// end; they come back on the next use).
void DestroyEventTypeRegistry();

}  // namespace ECam
