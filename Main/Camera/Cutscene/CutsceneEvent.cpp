/*
 * Reads, writes and runs cutscene events and creates new ones by display name. A derived event
 * serializes its base part as a nested block, then its own members through a member table built on
 * first use. Camera events set the lens values of the cutscene camera, while text and script
 * events end in RunCutsceneChunk, which runs Lua. Creation looks a name up in the registry and
 * passes the class identifier found there to the class factory. The registry and the transition ID
 * manager are built on demand and shared by the whole process until DestroyEventTypeRegistry drops
 * both.
 */
#include "Camera/Cutscene/CutsceneEvent.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "Camera/Behaviours/BehaviourCutscene.h"
#include "Camera/Script/ScriptState.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ECam {

namespace {

constexpr uint32_t kIDFlags = Tw::SerializationFlagIDMustExist;

// Plain pointers that are never destroyed themselves, so that the cutscene
// manager may still clear them while the process ends.
Tw::CIDManager*& TransitionManagerSlot() {
    // Returned by reference, so that the creator and DestroyEventTypeRegistry can both assign the
    // slot itself.
    static Tw::CIDManager* manager = nullptr;
    return manager;
}

std::map<uint32_t, Tw::CStr>*& RegistrySlot() {
    static std::map<uint32_t, Tw::CStr>* registry = nullptr;
    return registry;
}

std::map<uint32_t, Tw::CStr>& Registry() {
    // The start-up types are filled in before any caller sees the map, and emplace keeps an
    // existing entry. AddEventType with a known identifier therefore leaves the old display name
    // in place.
    std::map<uint32_t, Tw::CStr>*& registry = RegistrySlot();
    if (registry == nullptr) {
        registry = new std::map<uint32_t, Tw::CStr>();
        GetTransitionIDManager();
        const std::pair<uint32_t, const char*> startUp[] = {
            {0x33C89543, "Camera Event"},      {0x4DFABF24, "Text"},
            {0xF72405B3, "Script"},            {0x00E01C95, "Entity Start TL"},
            {0x82C588D3, "Entity Set Category"}, {0x4F647233, "Entity Set Animation"},
            {0x1B4D5235, "Play Sound Voice"},  {0xF7FB20D5, "Play Sound 3D"},
            {0xD09F9BC5, "Play Sound 2D"},     {0x3C527B24, "Entity Goto Position"},
            {0x955CDE23, "Entity Delete"},     {0x3C527B23, "Entity Create"},
        };
        for (const auto& [id, name] : startUp) registry->emplace(id, name);
    }
    return *registry;
}

}  // namespace

// The camera, text and script identifiers are also keys of the registry, so CreateEventByTypeName
// can hand a key straight to the factory. The base class has no registry entry.
TW_REGISTER_CLASS(CCutsceneEvent, CCutsceneEvent::kClassId);
TW_REGISTER_CLASS(CCutsceneEventCamera, CCutsceneEventCamera::kClassId);
TW_REGISTER_CLASS(CCutsceneEventText, CCutsceneEventText::kClassId);
TW_REGISTER_CLASS(CCutsceneEventScript, CCutsceneEventScript::kClassId);

// ---- base ------------------------------------------------------------------

Tw::CMemberTable& CCutsceneEvent::MemberTable() {
    // The base entry covers the Tw::CEvent part, including the event kind. The position and the
    // look-at point are not in this table; Serialize handles them itself.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CCutsceneEvent, Tw::CEvent>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CCutsceneEvent, m_Turn), "Turn", 0);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEvent, m_Name), "Name", 0);
    });
    return table;
}

void CCutsceneEvent::Serialize(Tw::ISerializer* serializer, uint32_t) {
    // The kind belongs to the class: a file cannot turn, say, a text event
    // into a camera key that the camera path would then read as one.
    const uint32_t kind = m_EventId;
    MemberTable().Serialize(serializer, this);
    // Changes nothing when writing. When reading, a text event whose file says kind 1 goes back to
    // 2.
    m_EventId = kind;
    serializer->SerializeFloat(m_Position.x, "PositionX", 0);
    serializer->SerializeFloat(m_Position.y, "PositionY", 0);
    serializer->SerializeFloat(m_Position.z, "PositionZ", 0);
    serializer->SerializeFloat(m_LookAt.x, "LookAtX", 0);
    serializer->SerializeFloat(m_LookAt.y, "LookAtY", 0);
    serializer->SerializeFloat(m_LookAt.z, "LookAtZ", 0);
}

void CCutsceneEvent::SerializeBase(Tw::ISerializer* serializer) {
    // The nameless block keeps the base members apart from those the derived class handles after
    // it.
    serializer->BeginOfBlock(nullptr, 1, 1, Tw::SerializationFlagBaseClass);
    // The qualified call bypasses virtual dispatch. A plain Serialize would enter the derived
    // class again, which calls SerializeBase, without end.
    CCutsceneEvent::Serialize(serializer, 1);
    serializer->EndOfBlock();
}

bool IsPropertyOf(const char* name, const char* const* list) {
    if (name == nullptr) return false;
    // The list must end in a null pointer, as nothing else stops the loop. The comparison minds
    // the case.
    for (; *list != nullptr; ++list) {
        if (std::strcmp(name, *list) == 0) return true;
    }
    return false;
}

// ---- camera ----------------------------------------------------------------

Tw::CIDManager* GetTransitionIDManager() {
    Tw::CIDManager*& slot = TransitionManagerSlot();
    if (slot == nullptr) {
        slot = new Tw::CIDManager(kTransitionIDManagerKey, "CutsceneTransitions");
        slot->RegisterID("Camera Fly (DON'T USE THIS)", TransitionFly);
        slot->RegisterID("Camera Linear", TransitionLinear);
        slot->RegisterID("Camera Jump", TransitionJump);
        slot->RegisterID("Camera New Fly", TransitionNewFly);
        slot->RegisterID("Camera Cubic 2 Points", TransitionCubic);
        // Registered under the key that the Transition member's descriptor carries, which ties
        // that member to these names.
        slot->RegisterGlobally(kTransitionIDManagerKey);
    }
    return slot;
}

Tw::CMemberTable& CCutsceneEventCamera::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventCamera, Transition),
                                   kTransitionIDManagerKey, "Transition", kIDFlags);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventCamera, FOV), "FOV", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventCamera, FarClipPlane), "FarClipPlane", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventCamera, LookFarAway), "LookFarAway", 0);
    });
    return table;
}

void CCutsceneEventCamera::Serialize(Tw::ISerializer* serializer, uint32_t) {
    // The constructor created the manager, but DestroyEventTypeRegistry may have dropped it since,
    // and the Transition member below refers to it by key.
    GetTransitionIDManager();
    SerializeBase(serializer);
    MemberTable().Serialize(serializer, this);
    // Runs last, because it corrects the Transition value that the member table has just read.
    if (serializer->IsReading()) OnLoaded();
}

void CCutsceneEventCamera::OnLoaded() {
    if (Transition == TransitionNone) Transition = TransitionFly;
}

void CCutsceneEventCamera::Execute() {
    // Only the lens values are set here. The position and look-at point reach the camera through
    // the path CCutscene evaluates between the keys.
    GetCutsceneCamera().SetFieldOfView(FOV);
    GetCutsceneCamera().SetFarClipPlane(FarClipPlane);
}

bool CCutsceneEventCamera::HasProperty(const char* name) const {
    // Base and own values together, spelled as they are serialized. Turn and Name are left out, so
    // asking for them gives false.
    static const char* const kNames[] = {"PositionX", "PositionY", "PositionZ", "LookAtX",      "LookAtY",
                                         "LookAtZ",   "Transition", "FOV",      "FarClipPlane", "LookFarAway",
                                         nullptr};
    return IsPropertyOf(name, kNames);
}

// ---- text and script ---------------------------------------------------------

void RunCutsceneChunk(const Tw::CStr& chunk, const char* chunkName) {
    EScr::CLuaState* state = GetScriptState();
    if (state == nullptr || chunk.IsEmpty()) return;
    // An exception derived from std::exception ends here as a log line, so one bad chunk does not
    // stop the events after it.
    try {
        state->DoString(chunk, chunkName, 0);
    } catch (const std::exception& error) {
        Tw::LogPrintf("The cutscene's %s failed: %s\n", chunkName, error.what());
    }
}

Tw::CMemberTable& CCutsceneEventText::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventText, Text), "Text", 0);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventText, TextRaw), "TextRaw", 0);
    });
    return table;
}

void CCutsceneEventText::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeBase(serializer);
    MemberTable().Serialize(serializer, this);
}

Tw::CStr CCutsceneEventText::MakeChunk() const {
    // The text goes between the quotes as it stands.
    std::string chunk;
    // Text wins when both are set. A Text of Hello gives Cutscene_SetText("Hello"), and TextRaw is
    // then ignored.
    if (!Text.IsEmpty()) {
        chunk = "Cutscene_SetText(\"" + std::string(Text.View()) + "\")";
    } else if (!TextRaw.IsEmpty()) {
        chunk = "Cutscene_SetTextRaw(\"" + std::string(TextRaw.View()) + "\")";
    }
    // The limit counts the call around the text too. Cutscene_SetText with its brackets and quotes
    // takes 20 characters, which leaves 2027 for Text; the raw form takes 23 and leaves 2024.
    if (chunk.size() > kMaxChunkChars) chunk.resize(kMaxChunkChars);
    return Tw::CStr(chunk.c_str());
}

void CCutsceneEventText::Execute() { RunCutsceneChunk(MakeChunk(), "cutscene text"); }

bool CCutsceneEventText::HasProperty(const char* name) const {
    static const char* const kNames[] = {"Text", "TextRaw", nullptr};
    return IsPropertyOf(name, kNames);
}

Tw::CMemberTable& CCutsceneEventScript::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventScript, Script), "Script", 0);
    });
    return table;
}

void CCutsceneEventScript::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeBase(serializer);
    MemberTable().Serialize(serializer, this);
}

// The script runs as stored, without the length limit of the text events.
void CCutsceneEventScript::Execute() { RunCutsceneChunk(Script, "cutscene script"); }

bool CCutsceneEventScript::HasProperty(const char* name) const {
    static const char* const kNames[] = {"Script", nullptr};
    return IsPropertyOf(name, kNames);
}

// ---- registry ----------------------------------------------------------------

void AddEventType(uint32_t classId, const char* displayName) { Registry().emplace(classId, displayName); }

void ListEventTypeNames(std::vector<Tw::CStr>& names) {
    names.clear();
    // The names come in the order of their class identifiers, not of the alphabet: "Entity Start
    // TL" (0x00E01C95) precedes "Camera Event" (0x33C89543).
    for (const auto& [id, name] : Registry()) names.push_back(name);
}

bool IsCutsceneEventClassId(uint32_t classId) {
    // The base class is tested by itself because it is not in the registry and so is not offered
    // by name.
    return classId == CCutsceneEvent::kClassId || Registry().count(classId) != 0;
}

CCutsceneEvent* CreateEventByTypeName(const char* displayName) {
    if (displayName == nullptr) return nullptr;
    for (const auto& [id, name] : Registry()) {
        if (std::strcmp(name.c_str(), displayName) != 0) continue;
        // Holds the object until the cast has shown it to be an event; anything else is deleted on
        // return and the caller gets null.
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(id));
        auto* event = dynamic_cast<CCutsceneEvent*>(object.get());
        if (event != nullptr) object.release();
        // The first matching name decides, even when its object could not be used; later types of
        // the same name are not tried.
        return event;
    }
    return nullptr;
}

void DestroyEventTypeRegistry() {
    // Both slots are set back to null so that the next use builds new objects. Only the twelve
    // start-up types return by themselves; those added through AddEventType must be added again.
    delete RegistrySlot();
    RegistrySlot() = nullptr;
    delete TransitionManagerSlot();
    TransitionManagerSlot() = nullptr;
}

}  // namespace ECam
