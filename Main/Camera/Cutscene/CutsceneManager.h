#pragma once
// ECam::CCutsceneManager: the map's cutscenes by name, loaded from and saved
// to the map folder as one file per cutscene ("<name>.cs"), the queue of
// cutscenes that scripts start and its playback turn by turn, and the
// auto-record of the user's camera flight into a cutscene.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "Camera/Cutscene/Cutscene.h"
#include "TwLib/Strings/Str.h"

namespace ECam {

// The auto-record cutscene's name in the map and its file name.
inline constexpr const char* kAutoRecordName = "AutoSaveCutsceneName.cs";

class ICutsceneManager {
public:
    virtual ~ICutsceneManager() = default;
    // A cutscene is queued.
    virtual bool IsPlaying() const = 0;
    // Update answers true from now on until the queue runs empty.
    virtual void Cancel() = 0;
    // Queues a cutscene of the map (name in any letter case); false when
    // there is none.
    virtual bool StartCutscene(const Tw::CStr& name) = 0;
    // Queues every cutscene; the process ends after the last.
    virtual void StartAllCutscenes() = 0;
    // One frame of the playback: time in seconds, the logic's turn and the
    // turn's length.  Answers whether a cancel was asked for.
    virtual bool Update(float seconds, int32_t turn, float secondsPerTurn) = 0;
    // Replaces the cutscenes by the folder's cutscene files.  Throws
    // Tw::CException on a malformed file (the files before it are kept).
    virtual void LoadCutscenes(const Tw::CStr& folder) = 0;
    // Writes every cutscene and removes the files of the cutscenes deleted
    // or renamed since; false when any could not be written.
    virtual bool SaveCutscenes(const Tw::CStr& folder) = 0;
    virtual void Reserved() {}
    virtual void ActivateAutoRecord() = 0;
    virtual bool LoadAndPlayAutoRecord(const Tw::CStr& folder, bool play) = 0;
    virtual bool SaveAutoRecord(const Tw::CStr& folder) = 0;
};

class CCutsceneManager final : public ICutsceneManager {
public:
    using ExitFunction = void (*)(int code);

    CCutsceneManager();
    ~CCutsceneManager() override;
    CCutsceneManager(const CCutsceneManager&) = delete;
    CCutsceneManager& operator=(const CCutsceneManager&) = delete;

    bool IsPlaying() const override { return !m_Queue.empty(); }
    void Cancel() override { m_CancelRequested = true; }
    bool StartCutscene(const Tw::CStr& name) override;
    void StartAllCutscenes() override;
    bool Update(float seconds, int32_t turn, float secondsPerTurn) override;
    void LoadCutscenes(const Tw::CStr& folder) override;
    bool SaveCutscenes(const Tw::CStr& folder) override;
    void ActivateAutoRecord() override;
    bool LoadAndPlayAutoRecord(const Tw::CStr& folder, bool play) override;
    bool SaveAutoRecord(const Tw::CStr& folder) override;

    // Ignoring letter case.
    CCutscene* FindCutscene(const Tw::CStr& name) const;
    bool CreateCutscene(const Tw::CStr& name);
    // Exactly this name.  Its file goes at the next SaveCutscenes.
    void DeleteCutscene(const Tw::CStr& name);
    // Moves the cutscene of exactly this name (with its events) to a new
    // name; false when there is none, or the new name exists in any letter
    // case or cannot be a file name.  The old file goes at the next save.
    bool RenameCutscene(const Tw::CStr& oldName, const Tw::CStr& newName);
    CCutscene* GetCurrentCutscene() const;

    const std::map<Tw::CStr, std::unique_ptr<CCutscene>>& GetCutscenes() const { return m_Cutscenes; }
    const std::list<Tw::CStr>& GetQueue() const { return m_Queue; }
    bool GetExitAfterPlaying() const { return m_ExitAfterPlaying; }
    // What ends the process once an exit-after-playing queue runs empty.
    void SetExitFunction(ExitFunction exit) { m_Exit = exit; }
    // Start-up state, no cutscenes (tests, a new map).
    void Clear();

    // A name can be a file name in the map folder.
    static bool IsStorableName(const Tw::CStr& name);
    // The turn of the last auto-recorded key, shared by every recording.
    static int32_t& LastRecordedTurn();

private:
    void EndCurrentCutscene();
    static void CallScriptCallback(const char* name);

    bool m_ExitAfterPlaying = false;
    bool m_FirstUpdate = true;
    bool m_CancelRequested = false;
    float m_StartTime = 0;
    int32_t m_StartTurn = 0;
    // Ordered byte-wise (case-sensitive).
    std::map<Tw::CStr, std::unique_ptr<CCutscene>> m_Cutscenes;
    std::list<Tw::CStr> m_Queue;
    // Names deleted or renamed away since the last load or save, whose
    // files the next save removes.
    std::set<Tw::CStr> m_Removed;
    CCutscene* m_RecordTarget = nullptr;
    ExitFunction m_Exit;
};

CCutsceneManager* GetCutsceneManager();

}  // namespace ECam
