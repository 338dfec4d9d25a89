#pragma once
// ECam::CCutscene: one cutscene's events in turn order (equal turns in the
// order they were added), its playback over game turns and the camera path
// its camera keys make.  A cutscene file is XML: block "root" holding the
// collection "EventCollection" of class-factory blocks "Event".

#include <cstdint>
#include <memory>
#include <vector>

#include "Camera/Cutscene/CutsceneEvent.h"

namespace Tw {
class ISerializer;
}

namespace ECam {

class CCutscene {
public:
    // A cutscene file larger than this is refused before it is read.
    static constexpr uint64_t kMaxFileBytes = 16u << 20;
    // The control points of one run of new-fly camera keys.
    static constexpr uint32_t kMaxNewFlyPoints = 256;

    CCutscene();
    CCutscene(const CCutscene&) = delete;
    CCutscene& operator=(const CCutscene&) = delete;
    ~CCutscene();

    // Reads the file through the file system; throws Tw::CException on a
    // missing or malformed file and then keeps the events it had.
    void Load(const Tw::CStr& path);
    // Writes the file (a disk path in the file system's form); false when
    // it could not be written, and the file that was there stays as it was.
    bool Save(const Tw::CStr& path) const;
    // Reads block "root" from a reader of any serialized form, as Load does.
    void ReadFrom(Tw::ISerializer& reader);
    // Writes block "root" with the events.
    void WriteTo(Tw::ISerializer& writer) const;
    void Serialize(Tw::ISerializer* serializer);

    // Takes ownership.
    void AddEvent(CCutsceneEvent* event);
    // Takes the event out and deletes it; nothing for an event of another
    // cutscene.
    void RemoveEvent(CCutsceneEvent* event);
    void RetimeEvent(CCutsceneEvent* event, int32_t turn);

    // Kind 0 (EventKindAny) stands for every event.
    CCutsceneEvent* FirstEvent(int32_t kind) const;
    CCutsceneEvent* LastEvent(int32_t kind) const;
    CCutsceneEvent* NextEvent(const CCutsceneEvent* after, int32_t kind) const;
    CCutsceneEvent* PreviousEvent(const CCutsceneEvent* before, int32_t kind) const;
    CCutsceneEvent* LastEventAtOrBefore(int32_t turn, int32_t kind) const;
    int32_t GetLastTurn() const;
    uint32_t GetEventCount() const { return static_cast<uint32_t>(m_Events.size()); }
    CCutsceneEvent* GetEvent(uint32_t index) const { return index < m_Events.size() ? m_Events[index].get() : nullptr; }

    void Start() { m_Init = true; }
    // Runs the events up to the elapsed turns and hands the camera path's
    // point to the cutscene camera.
    void Advance(float seconds, int32_t turns, float secondsPerTurn);
    // The camera path at a time; position and lookAt come in as the start
    // values (the current camera) and stay when no camera key applies.
    void EvaluateCamera(Vec3& position, Vec3& lookAt, float seconds, float secondsPerTurn) const;

    int32_t GetLastGameTurn() const { return m_LastGameTurn; }
    bool IsPlaying() const { return m_Playing; }

private:
    int32_t IndexOf(const CCutsceneEvent* event) const;
    // Indices into the events; -1 for none.  NextIndex(-1, kind) is the
    // first event of the kind.
    int32_t NextIndex(int32_t index, int32_t kind) const;
    int32_t PreviousIndex(int32_t index, int32_t kind) const;
    int32_t LastIndexAtOrBefore(int32_t turn, int32_t kind) const;
    CCutsceneEvent* At(int32_t index) const;
    void Insert(std::unique_ptr<CCutsceneEvent> event);
    void EvaluateNewFly(int32_t currentIndex, Vec3& position, Vec3& lookAt, float seconds,
                        float secondsPerTurn) const;

    std::vector<std::unique_ptr<CCutsceneEvent>> m_Events;
    int32_t m_LastGameTurn = -1;
    bool m_Init = false;
    bool m_Playing = false;
};

// A point at parameter u (0 to 1) of the open uniform cubic B-spline over
// the control points (it starts at the first and ends at the last); false
// with fewer than four points or a parameter that is not a number.
bool EvaluateOpenBSpline(const std::vector<Vec3>& points, float u, Vec3& out);

}  // namespace ECam
