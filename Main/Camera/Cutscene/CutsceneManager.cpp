/*
 * Keeps the named cutscenes, plays them from a queue, records the camera into one of them and
 * moves them between memory and a folder. Update drives it all: it advances the cutscene at the
 * front of the queue or, with nothing queued, adds a camera key to the record target. The queue
 * holds names, not pointers, so a cutscene may be deleted or renamed while it waits. Deleting and
 * renaming note the old names, and SaveCutscenes later removes their files.
 */
#include "Camera/Cutscene/CutsceneManager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Camera/Cutscene/CutsceneEvent.h"
#include "Camera/Manager/CameraManager.h"
#include "Camera/Script/ScriptState.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Camera/Core/CameraCallbacks.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace ECam {

namespace {

// The default for m_Exit; it does not return.
void ExitProcess(int code) { std::exit(code); }

// The folder's file names as they are written on the disk (the file
// system's listing lowers them, and a cutscene saved back under a lowered
// name would sit beside its old file on a disk that minds the case); a
// folder that is not on the disk is listed through the file system.
std::vector<std::string> ListFileNames(const Tw::CStr& folder) {
    std::vector<std::string> names;
    std::string disk;
    DIR* dir = Tw::ToDiskPath(folder.View(), disk) ? opendir(disk.c_str()) : nullptr;
    if (dir != nullptr) {
        if (disk.back() != '/') disk += '/';
        while (dirent* entry = readdir(dir)) {
            struct stat st;
            // Only regular files pass, which also drops the entries "." and "..".
            if (stat((disk + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(entry->d_name);
        }
        closedir(dir);
        // A folder that opens but holds no files gives an empty list; the file system is asked
        // only when it could not be opened.
        return names;
    }
    Tw::FileNameSet set;
    Tw::GetFileSystemMgr()->Enumerate(set, folder, Tw::EnumerateNoDirectories);
    for (const Tw::CStr& name : set) names.emplace_back(name.c_str());
    return names;
}

// The folder with a backslash unless it is empty or ends in a separator.
Tw::CStr WithSeparator(const Tw::CStr& folder) {
    std::string path(folder.View());
    // "Data" becomes "Data\", while "Data/" and "C:" stay as they are. An empty folder stays
    // empty, so that a joined name does not turn into a path from the root.
    if (!path.empty() && path.back() != '/' && path.back() != '\\' && path.back() != ':') path += '\\';
    return Tw::CStr(path.c_str());
}

Tw::CStr Join(const Tw::CStr& folder, const std::string& name) {
    return Tw::CStr((std::string(WithSeparator(folder).View()) + name).c_str());
}

}  // namespace

CCutsceneManager::CCutsceneManager() : m_Exit(&ExitProcess) {}

CCutsceneManager::~CCutsceneManager() {
    // The cutscenes go first, so that their camera events do not outlive the transition ID manager
    // dropped next.
    m_Cutscenes.clear();
    DestroyEventTypeRegistry();
}

CCutsceneManager* GetCutsceneManager() {
    // Built on the first call and destroyed while the process ends.
    static CCutsceneManager manager;
    return &manager;
}

int32_t& CCutsceneManager::LastRecordedTurn() {
    static int32_t turn = 0;
    return turn;
}

void CCutsceneManager::Clear() {
    m_ExitAfterPlaying = false;
    m_FirstUpdate = true;
    m_CancelRequested = false;
    m_StartTime = 0;
    m_StartTurn = 0;
    m_Queue.clear();
    // The record target points into m_Cutscenes without owning, so it is reset before they are
    // destroyed.
    m_RecordTarget = nullptr;
    m_Cutscenes.clear();
    // With the removed names forgotten, a later save deletes no files on their account.
    m_Removed.clear();
}

void CCutsceneManager::CallScriptCallback(const char* name) {
    EScr::CLuaState* state = GetScriptState();
    // A script that does not define the callback is no error.
    if (state == nullptr || !state->IsGlobalFunction(name)) return;
    state->CallGlobalFunc(name);
}

CCutscene* CCutsceneManager::FindCutscene(const Tw::CStr& name) const {
    // Compares all keys without regard to case, so "Intro" finds "intro" and CreateCutscene
    // refuses the second spelling. The map keeps ownership of the result.
    for (const auto& [key, cutscene] : m_Cutscenes) {
        if (Tw::CompareStringsNoCase(key.c_str(), name.c_str()) == 0) return cutscene.get();
    }
    return nullptr;
}

bool CCutsceneManager::CreateCutscene(const Tw::CStr& name) {
    if (FindCutscene(name) != nullptr || !IsStorableName(name)) return false;
    m_Cutscenes.emplace(name, std::make_unique<CCutscene>());
    return true;
}

void CCutsceneManager::DeleteCutscene(const Tw::CStr& name) {
    auto found = m_Cutscenes.find(name);
    if (found == m_Cutscenes.end()) return;
    // Recording stops with its cutscene; otherwise Update would add keys to a deleted object.
    if (m_RecordTarget == found->second.get()) m_RecordTarget = nullptr;
    m_Cutscenes.erase(found);
    m_Removed.insert(name);
}

bool CCutsceneManager::RenameCutscene(const Tw::CStr& oldName, const Tw::CStr& newName) {
    auto found = m_Cutscenes.find(oldName);
    // Since FindCutscene ignores case, renaming "intro" to "Intro" is refused as well.
    if (found == m_Cutscenes.end() || FindCutscene(newName) != nullptr || !IsStorableName(newName)) return false;
    // Moving the map node changes the key and leaves the cutscene where it is, so m_RecordTarget
    // stays valid. A queue entry under the old name no longer finds it.
    auto node = m_Cutscenes.extract(found);
    node.key() = newName;
    m_Cutscenes.insert(std::move(node));
    m_Removed.insert(oldName);
    // The new name may have been removed earlier, but it is in use again.
    m_Removed.erase(newName);
    return true;
}

CCutscene* CCutsceneManager::GetCurrentCutscene() const {
    // Null also when the front name no longer belongs to a cutscene, which Update takes as the end
    // of that entry.
    return m_Queue.empty() ? nullptr : FindCutscene(m_Queue.front());
}

bool CCutsceneManager::StartCutscene(const Tw::CStr& name) {
    if (FindCutscene(name) == nullptr) return false;
    // Tells the script when the cutscene is queued, before it is in the queue and even if others
    // play first. Playback begins with a later Update.
    CallScriptCallback("GameCallback_OnCutsceneStarted");
    m_Queue.push_back(name);
    return true;
}

void CCutsceneManager::StartAllCutscenes() {
    for (const auto& [name, cutscene] : m_Cutscenes) m_Queue.push_back(name);
    m_ExitAfterPlaying = true;
}

bool CCutsceneManager::Update(float seconds, int32_t turn, float secondsPerTurn) {
    if (!m_Queue.empty()) {
        CCutscene* current = GetCurrentCutscene();
        if (current == nullptr) {
            // Deleted while queued: it ends at once.
            EndCurrentCutscene();
            return m_CancelRequested;
        }
        // The clock starts at the first Update of a cutscene, not when it was queued. If that is
        // turn 500, an Update at turn 512 advances it to turn 12.
        if (m_FirstUpdate) {
            m_StartTime = seconds;
            m_StartTurn = turn;
            m_FirstUpdate = false;
            current->Start();
            GetCameraManager()->SwitchBehaviour(SlotCutscene, 0.0f);
        }
        // The difference of two 32-bit turns may not fit in 32 bits: 2147483647 minus -1 is
        // 2147483648, which the clamp brings back to 2147483647.
        const int64_t elapsed = static_cast<int64_t>(turn) - m_StartTurn;
        current->Advance(seconds - m_StartTime, static_cast<int32_t>(std::clamp<int64_t>(elapsed, INT32_MIN, INT32_MAX)),
                         secondsPerTurn);
        // Read before EndCurrentCutscene, which clears the request once the queue is empty.
        const bool cancel = m_CancelRequested;
        if (!current->IsPlaying()) EndCurrentCutscene();
        return cancel;
    }
    // Recording happens only while nothing is queued, and adds at most one key however many
    // updates share a turn.
    if (m_RecordTarget == nullptr || turn == LastRecordedTurn()) return false;
    // The turn counts as done before the camera is looked up, so a turn without a render camera is
    // not tried again.
    LastRecordedTurn() = turn;
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    Platform::Kit::Camera* renderCamera = callbacks != nullptr ? callbacks->GetRenderCamera() : nullptr;
    Platform::Kit::Frame* frame = renderCamera != nullptr ? renderCamera->GetFrame() : nullptr;
    if (frame == nullptr) return false;
    const Platform::Kit::Matrix* m = frame->GetMatrix();
    auto* key = new CCutsceneEventCamera();
    key->SetTurn(turn);
    key->Transition = TransitionLinear;
    key->SetPosition({m->pos.x, m->pos.y, m->pos.z});
    // The look-at point lies 100 times the at vector ahead: from (10, 20, 5) facing (1, 0, 0) it
    // is (110, 20, 5).
    key->SetLookAt({m->pos.x + 100.0f * m->at.x, m->pos.y + 100.0f * m->at.y, m->pos.z + 100.0f * m->at.z});
    m_RecordTarget->AddEvent(key);
    return false;
}

void CCutsceneManager::EndCurrentCutscene() {
    // The queue must not be empty here; Update checks that before each call.
    m_Queue.pop_front();
    m_FirstUpdate = true;
    // Between queued cutscenes the camera behaviour and a cancel request stay as they are; only
    // the last one runs the steps below.
    if (!m_Queue.empty()) return;
    if (m_ExitAfterPlaying) {
        // Once: an exit that returns (the editor's close, which the user may
        // cancel) leaves later cutscenes playing as usual.
        m_ExitAfterPlaying = false;
        m_Exit(0);
    }
    // The strategy behaviour is back before the script hears of the end.
    GetCameraManager()->SwitchBehaviour(SlotStrategy, 0.0f);
    CallScriptCallback("GameCallback_OnCutsceneEnded");
    m_CancelRequested = false;
}

void CCutsceneManager::LoadCutscenes(const Tw::CStr& folder) {
    m_Cutscenes.clear();
    m_Removed.clear();
    m_Queue.clear();
    m_RecordTarget = nullptr;
    m_FirstUpdate = true;
    for (const std::string& file : ListFileNames(folder)) {
        // The last dot counts: "intro.v2.cs" gives the name "intro.v2".
        const size_t dot = file.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;  // no name before ".cs"
        if (Tw::CompareStringsNoCase(file.c_str() + dot, ".cs") != 0) continue;
        const Tw::CStr name(file.substr(0, dot).c_str());
        if (m_Cutscenes.count(name) != 0) continue;
        auto cutscene = std::make_unique<CCutscene>();
        // Load throws on a malformed file. That ends the whole loading, with the earlier cutscenes
        // kept and their first keys not yet moved to turn 0.
        cutscene->Load(Join(folder, file));
        m_Cutscenes.emplace(name, std::move(cutscene));
    }
    for (auto& [name, cutscene] : m_Cutscenes) {
        CCutsceneEvent* first = cutscene->FirstEvent(EventKindCamera);
        // Only the first camera key moves. Keys at turns 40 and 100 become 0 and 100, so the
        // stretch between them grows from 60 to 100 turns.
        if (first != nullptr && first->GetTurn() != 0) cutscene->RetimeEvent(first, 0);
    }
}

bool CCutsceneManager::IsStorableName(const Tw::CStr& name) {
    const std::string text(name.View());
    // Two dots in a row are refused anywhere, so "a..b" fails as well as "..".
    if (text.empty() || text == "." || text.find("..") != std::string::npos) return false;
    if (text.find_first_of("/\\:") != std::string::npos) return false;
    for (const char c : text) {
        // The cast keeps bytes above 0x7F, as in UTF-8 names, from comparing as negative and being
        // refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    // The device names no folder can hold a file of (with any extension).
    std::string stem = text.substr(0, text.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The stem is cut at the first dot, stripped of trailing spaces and uppercased: "con .txt" is
    // refused as CON, while "console" passes.
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices) {
        if (stem == device) return false;
    }
    // COM1 to COM9 and LPT1 to LPT9 are refused; COM0 and COM10 pass.
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
        stem[3] <= '9') {
        return false;
    }
    return true;
}

bool CCutsceneManager::SaveCutscenes(const Tw::CStr& folder) {
    bool all = true;
    for (const auto& [name, cutscene] : m_Cutscenes) {
        // A name that would leave the folder is never written.
        if (!IsStorableName(name) || !cutscene->Save(Join(folder, std::string(name.View()) + ".cs"))) all = false;
    }
    // A deleted or renamed cutscene would come back from its old file at
    // the next load.
    for (const Tw::CStr& name : m_Removed) {
        // A name deleted and then created again has just been saved above, and its file must stay.
        if (m_Cutscenes.count(name) != 0 || !IsStorableName(name)) continue;
        std::string disk;
        if (!Tw::ToDiskPath(Join(folder, std::string(name.View()) + ".cs").View(), disk)) continue;
        struct stat st;
        // A file that is already gone counts as removed.
        if (stat(disk.c_str(), &st) == 0 && std::remove(disk.c_str()) != 0) all = false;
    }
    // After a failure the names are kept, so that the next save tries the removal again.
    if (all) m_Removed.clear();
    return all;
}

void CCutsceneManager::ActivateAutoRecord() {
    // Deleting first makes the recording start with an empty cutscene instead of adding to the
    // last one.
    DeleteCutscene(kAutoRecordName);
    CreateCutscene(kAutoRecordName);
    // A cutscene of the same name in other letters is recorded into.
    m_RecordTarget = FindCutscene(kAutoRecordName);
}

bool CCutsceneManager::LoadAndPlayAutoRecord(const Tw::CStr& folder, bool play) {
    if (m_Cutscenes.count(Tw::CStr(kAutoRecordName)) != 0) return false;
    auto cutscene = std::make_unique<CCutscene>();
    // Loaded before it joins the map, so a file that throws leaves the manager unchanged. The path
    // has no extension added and is the one SaveAutoRecord writes.
    cutscene->Load(Join(folder, kAutoRecordName));
    m_Cutscenes.emplace(Tw::CStr(kAutoRecordName), std::move(cutscene));
    if (play) {
        // Playing drops whatever was queued, and the exit flag makes the end of this cutscene call
        // m_Exit.
        m_Queue.clear();
        m_FirstUpdate = true;
        m_Queue.push_back(kAutoRecordName);
        m_ExitAfterPlaying = true;
    }
    return true;
}

bool CCutsceneManager::SaveAutoRecord(const Tw::CStr& folder) {
    if (m_RecordTarget == nullptr) return false;
    // Saving does not end the recording; later turns still add keys.
    return m_RecordTarget->Save(Join(folder, kAutoRecordName));
}

}  // namespace ECam
