/*
 * Keeps a cutscene's events sorted by turn, loads and saves them, and plays them against the
 * game's turns. Once the init flag is set, Advance executes the events that have come due since
 * its last call, evaluates the camera keys for the current time and hands the result to the
 * cutscene camera. Additions and turn changes go through Insert, because the binary searches need
 * the order by turn. The list owns its events; the lookups return borrowed pointers.
 */
#include "Camera/Cutscene/Cutscene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "Camera/Behaviours/BehaviourCutscene.h"
#include "Camera/Manager/CameraManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace ECam {

namespace {

constexpr float kPi = 3.14159265358979f;

Vec3 Lerp(const Vec3& a, const Vec3& b, float u) {
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
}

// Null for a null event as well as for one of another class, so callers need no test of their own.
const CCutsceneEventCamera* AsCamera(const CCutsceneEvent* event) {
    return dynamic_cast<const CCutsceneEventCamera*>(event);
}

// The index of the first event after the turn (the events are sorted by turn).
size_t FirstAfterTurn(const std::vector<std::unique_ptr<CCutsceneEvent>>& events, int32_t turn) {
    // Upper bound lands behind events on the same turn: with turns 0, 10, 10, 20 and turn 10 the
    // index is 3.
    const auto after = std::upper_bound(events.begin(), events.end(), turn,
                                        [](int32_t t, const std::unique_ptr<CCutsceneEvent>& e) { return t < e->GetTurn(); });
    return static_cast<size_t>(after - events.begin());
}

uint32_t TransitionOf(const CCutsceneEvent* event) {
    const CCutsceneEventCamera* camera = AsCamera(event);
    return camera != nullptr ? camera->Transition : TransitionNone;
}

}  // namespace

CCutscene::CCutscene() { GetTransitionIDManager(); }
CCutscene::~CCutscene() = default;

// ---- events ----------------------------------------------------------------------

void CCutscene::Insert(std::unique_ptr<CCutsceneEvent> event) {
    // Events on one turn keep the order in which they were inserted, which also preserves the
    // file's order when reading.
    const size_t at = FirstAfterTurn(m_Events, event->GetTurn());
    m_Events.insert(m_Events.begin() + static_cast<std::ptrdiff_t>(at), std::move(event));
}

int32_t CCutscene::IndexOf(const CCutsceneEvent* event) const {
    if (event == nullptr) return -1;
    // The events are sorted by turn: look among those on the event's turn
    // first, and over all of them only for an event that is not there.
    const int32_t turn = event->GetTurn();
    auto it = std::lower_bound(m_Events.begin(), m_Events.end(), turn,
                               [](const std::unique_ptr<CCutsceneEvent>& e, int32_t t) { return e->GetTurn() < t; });
    for (; it != m_Events.end() && (*it)->GetTurn() == turn; ++it) {
        if (it->get() == event) return static_cast<int32_t>(it - m_Events.begin());
    }
    for (size_t i = 0; i < m_Events.size(); ++i) {
        if (m_Events[i].get() == event) return static_cast<int32_t>(i);
    }
    return -1;
}

void CCutscene::AddEvent(CCutsceneEvent* event) {
    // Takes ownership of the event. One already in the list is left alone, since a second owner
    // would delete it twice.
    if (event != nullptr && IndexOf(event) < 0) Insert(std::unique_ptr<CCutsceneEvent>(event));
}

void CCutscene::RemoveEvent(CCutsceneEvent* event) {
    const int32_t index = IndexOf(event);
    // Erasing destroys the event, so the caller's pointer is dead afterwards.
    if (index >= 0) m_Events.erase(m_Events.begin() + index);
}

void CCutscene::RetimeEvent(CCutsceneEvent* event, int32_t turn) {
    const int32_t index = IndexOf(event);
    if (index < 0) return;
    // Held here across the erase, which would otherwise delete the event. Its turn changes only
    // while it is out of the list, so the search in Insert sees a sorted list.
    std::unique_ptr<CCutsceneEvent> owned = std::move(m_Events[static_cast<size_t>(index)]);
    m_Events.erase(m_Events.begin() + index);
    owned->SetTurn(turn);
    Insert(std::move(owned));
}

static bool OfKind(const CCutsceneEvent& event, int32_t kind) { return kind == EventKindAny || event.GetKind() == kind; }

CCutsceneEvent* CCutscene::FirstEvent(int32_t kind) const { return NextEvent(nullptr, kind); }

CCutsceneEvent* CCutscene::LastEvent(int32_t kind) const {
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it) {
        if (OfKind(**it, kind)) return it->get();
    }
    return nullptr;
}

int32_t CCutscene::NextIndex(int32_t index, int32_t kind) const {
    // An index of -1 starts at 0; the max keeps lower values from becoming a huge size_t.
    for (size_t i = static_cast<size_t>(std::max(index + 1, 0)); i < m_Events.size(); ++i) {
        if (OfKind(*m_Events[i], kind)) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CCutscene::PreviousIndex(int32_t index, int32_t kind) const {
    // The list's size is a valid start and means behind the last event; LastIndexAtOrBefore passes
    // it when no event lies after the turn.
    for (int32_t i = std::min(index, static_cast<int32_t>(m_Events.size())) - 1; i >= 0; --i) {
        if (OfKind(*m_Events[static_cast<size_t>(i)], kind)) return i;
    }
    return -1;
}

CCutsceneEvent* CCutscene::At(int32_t index) const {
    // Turns the -1 of the index searches into null; any other index must lie inside the list.
    return index >= 0 ? m_Events[static_cast<size_t>(index)].get() : nullptr;
}

CCutsceneEvent* CCutscene::NextEvent(const CCutsceneEvent* after, int32_t kind) const {
    // Null stands for the place before the first event, whereas an event that is not in the list
    // yields null.
    if (after == nullptr) return At(NextIndex(-1, kind));
    const int32_t index = IndexOf(after);
    return index < 0 ? nullptr : At(NextIndex(index, kind));
}

CCutsceneEvent* CCutscene::PreviousEvent(const CCutsceneEvent* before, int32_t kind) const {
    const int32_t index = IndexOf(before);
    return index < 0 ? nullptr : At(PreviousIndex(index, kind));
}

int32_t CCutscene::LastIndexAtOrBefore(int32_t turn, int32_t kind) const {
    // Turn 0 finds nothing, not even an event on turn 0; EvaluateCamera then falls back to the
    // first camera event.
    if (turn == 0) return -1;
    return PreviousIndex(static_cast<int32_t>(FirstAfterTurn(m_Events, turn)), kind);
}

CCutsceneEvent* CCutscene::LastEventAtOrBefore(int32_t turn, int32_t kind) const {
    return At(LastIndexAtOrBefore(turn, kind));
}

int32_t CCutscene::GetLastTurn() const {
    // The list is sorted, so the last event has the highest turn; an empty list gives 0.
    const CCutsceneEvent* last = LastEvent(EventKindAny);
    return last != nullptr ? last->GetTurn() : 0;
}

// ---- files -----------------------------------------------------------------------

void CCutscene::Serialize(Tw::ISerializer* serializer) {
    if (serializer->IsReading()) {
        m_Events.clear();
        const uint32_t count = serializer->BeginOfCollection("EventCollection", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t classId = 0;
            const uint32_t version = serializer->BeginOfClassFactoryBlock("Event", classId, 0, 0);
            // Checked before the factory is asked, so that a file cannot have an object of some
            // unrelated class created.
            if (!IsCutsceneEventClassId(classId)) {
                throw Tw::CException(Tw::CStr("A cutscene file holds an element \"Event\" that is no cutscene event"),
                                     __FILE__, __LINE__);
            }
            std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(classId));
            auto* event = dynamic_cast<CCutsceneEvent*>(object.get());
            if (event == nullptr) {
                throw Tw::CException("A cutscene event class could not be made", __FILE__, __LINE__);
            }
            event->Serialize(serializer, version);
            serializer->EndOfClassFactoryBlock();
            // Until here the first pointer owns the object, so a throw while reading frees it. It
            // must let go before the list takes over, or both would delete the event.
            object.release();
            Insert(std::unique_ptr<CCutsceneEvent>(event));
        }
    } else {
        serializer->BeginOfCollection("EventCollection", static_cast<uint32_t>(m_Events.size()), 0);
        for (const auto& event : m_Events) serializer->WriteObject(event.get(), "Event", 0);
    }
    serializer->EndOfCollection();
}

void CCutscene::ReadFrom(Tw::ISerializer& reader) {
    // Read aside, so that a bad file leaves the events as they were.
    CCutscene read;
    reader.BeginOfBlock("root", 1, 1, 0);
    read.Serialize(&reader);
    reader.EndOfBlock();
    m_Events = std::move(read.m_Events);
    // Playback starts over: -1 lies before turn 0, so events on turn 0 will count as due, and
    // Advance stays idle until the init flag is set.
    m_LastGameTurn = -1;
    m_Init = false;
    m_Playing = false;
}

void CCutscene::WriteTo(Tw::ISerializer& writer) const {
    writer.BeginOfBlock("root", 1, 1, 0);
    // Serialize handles both directions and so is not const; its writing branch leaves the event
    // list as it is.
    const_cast<CCutscene*>(this)->Serialize(&writer);
    writer.EndOfBlock();
}

void CCutscene::Load(const Tw::CStr& path) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(*Tw::GetFileSystemMgr(), path, false, false, kMaxFileBytes));
    ReadFrom(*reader);
}

bool CCutscene::Save(const Tw::CStr& path) const {
    try {
        // The whole file is built in memory first, so an error while serialising leaves the file
        // on disk untouched.
        Tw::CMemoryStream bytes;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &bytes, false));
            WriteTo(*writer);
            writer->Finish();
        }
        std::string disk;
        if (!Tw::ToDiskPath(path.View(), disk)) return false;
        Tw::WriteFileReplacing(disk, bytes);
    } catch (const Tw::CException&) {
        // A Tw::CException becomes false; an exception of an unrelated type still reaches the
        // caller.
        return false;
    }
    return true;
}

// ---- playback --------------------------------------------------------------------

void CCutscene::Advance(float seconds, int32_t turns, float secondsPerTurn) {
    if (m_Init) {
        m_LastGameTurn = -1;
        m_Init = false;
        m_Playing = true;
    }
    if (!m_Playing || turns < 0) return;
    // Past the events run before, not from the first one every frame.
    for (size_t i = FirstAfterTurn(m_Events, m_LastGameTurn); i < m_Events.size() && m_Events[i]->GetTurn() <= turns;
         ++i) {
        m_Events[i]->Execute();
    }
    // The next call begins behind this turn: with 10 stored and turns at 15, the events on turns
    // 11 to 15 run, each once.
    m_LastGameTurn = turns;
    CCamera& camera = GetCameraManager()->GetCurrentCamera();
    // Starts from the current view, which EvaluateCamera leaves unchanged when there is no camera
    // event or the transition is not handled.
    Vec3 position = camera.GetPosition(), lookAt = camera.GetLookAt();
    EvaluateCamera(position, lookAt, seconds, secondsPerTurn);
    GetCutsceneCamera().SetPosition(position.x, position.y, position.z);
    GetCutsceneCamera().SetLookAt(lookAt.x, lookAt.y, lookAt.z);
    // Strictly greater, so the last turn itself still plays; the camera is set once more on the
    // call that ends playback.
    if (turns > GetLastTurn()) m_Playing = false;
}

void CCutscene::EvaluateCamera(Vec3& position, Vec3& lookAt, float seconds, float secondsPerTurn) const {
    const float turns = secondsPerTurn > 0.0f ? seconds / secondsPerTurn : 0.0f;
    // Casting a float outside the range of int32_t is undefined, hence the clamp to 2.0e9, just
    // below the limit of about 2.147e9. NaN and infinity count as turn 0.
    const int32_t n = std::isfinite(turns) ? static_cast<int32_t>(std::clamp(turns, -2.0e9f, 2.0e9f)) : 0;
    int32_t index = LastIndexAtOrBefore(n, EventKindCamera);
    // Before the first camera key, that first key is used.
    if (index < 0) index = NextIndex(-1, EventKindCamera);
    if (index < 0) return;
    const CCutsceneEvent* e = At(index);
    const uint32_t transition = TransitionOf(e);
    switch (transition) {
        case TransitionNone:
        case TransitionJump:
            position = e->GetPosition();
            lookAt = e->GetLookAt();
            return;
        case TransitionLinear:
        case TransitionCubic: {
            const CCutsceneEvent* p = At(NextIndex(index, EventKindCamera));
            if (p == nullptr) {
                position = e->GetPosition();
                lookAt = e->GetLookAt();
                return;
            }
            // Keys on turns 10 and 20 at 0.5 seconds per turn lie at 5 and 10 seconds, so at 6
            // seconds u is 0.2.
            const float te = static_cast<float>(e->GetTurn()) * secondsPerTurn;
            const float tp = static_cast<float>(p->GetTurn()) * secondsPerTurn;
            // Two keys on one turn: the later one holds from that turn on.
            float u = tp > te ? (seconds - te) / (tp - te) : 1.0f;
            u = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 1.0f;
            // Half a cosine wave, slow at both ends: 0.25 becomes about 0.15 while 0.5 stays 0.5.
            if (transition == TransitionCubic) u = (1.0f - std::cos(u * kPi)) / 2.0f;
            position = Lerp(e->GetPosition(), p->GetPosition(), u);
            lookAt = Lerp(e->GetLookAt(), p->GetLookAt(), u);
            return;
        }
        case TransitionNewFly: EvaluateNewFly(index, position, lookAt, seconds, secondsPerTurn); return;
        default: return;  // "Camera Fly" and unknown ones leave the camera where it is
    }
}

// One curve spans the whole run of consecutive new-fly keys and the camera key that ends it. Time
// is therefore measured over the run, and the current key serves to find the run and as the
// fallback view.
void CCutscene::EvaluateNewFly(int32_t currentIndex, Vec3& position, Vec3& lookAt, float seconds,
                               float secondsPerTurn) const {
    const CCutsceneEvent& current = *At(currentIndex);
    // Back to the first of the run, but never so far that the run's points
    // (taken forward from there) would no longer reach the current key.
    int32_t first = currentIndex;
    for (uint32_t steps = 1; steps < kMaxNewFlyPoints; ++steps) {
        const int32_t previous = PreviousIndex(first, EventKindCamera);
        if (previous < 0 || TransitionOf(At(previous)) != TransitionNewFly) break;
        first = previous;
    }
    const CCutsceneEvent* c = At(first);
    std::vector<Vec3> positions{c->GetPosition()}, lookAts{c->GetLookAt()};
    const CCutsceneEvent* g = c;
    for (int32_t i = NextIndex(first, EventKindCamera); i >= 0 && positions.size() < kMaxNewFlyPoints;
         i = NextIndex(i, EventKindCamera)) {
        const CCutsceneEvent* d = At(i);
        positions.push_back(d->GetPosition());
        Vec3 look = d->GetLookAt();
        const CCutsceneEventCamera* camera = AsCamera(d);
        if (camera != nullptr && camera->LookFarAway) {
            const Vec3 from = d->GetPosition();
            const float dx = look.x - from.x, dy = look.y - from.y, dz = look.z - from.z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (length > 0.0f && std::isfinite(length)) {
                // Moves the look-at to 500 units from the eye in the same direction: an offset of
                // (3, 4, 0) becomes (300, 400, 0).
                look = {from.x + 500.0f * dx / length, from.y + 500.0f * dy / length, from.z + 500.0f * dz / length};
            }
        }
        lookAts.push_back(look);
        g = d;
        // The first key with another transition is still added as the end point of the flight, and
        // only then is the run closed.
        if (TransitionOf(d) != TransitionNewFly) break;
    }
    // With the whole run on one turn there is no time to spread the curve over, so the first key's
    // view holds.
    if (g->GetTurn() == c->GetTurn()) {
        position = c->GetPosition();
        lookAt = c->GetLookAt();
        return;
    }
    const float start = static_cast<float>(c->GetTurn()) * secondsPerTurn;
    // Subtracted in 64 bits, as the difference of two int32_t turns can overflow.
    const float span =
        static_cast<float>(static_cast<int64_t>(g->GetTurn()) - c->GetTurn()) * secondsPerTurn;
    // A run that starts at 2 seconds and spans 8 gives u = 0.25 at 4 seconds.
    float u = span > 0.0f ? std::max(0.0f, seconds - start) / span : 1.0f;
    u = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 1.0f;
    // A cubic curve needs four control points; a shorter run holds the current key's view.
    if (positions.size() < 4) {
        position = current.GetPosition();
        lookAt = current.GetLookAt();
        return;
    }
    // A false answer can leave non-finite numbers in the output, so the key's own value overwrites
    // them.
    if (!EvaluateOpenBSpline(positions, u, position)) position = current.GetPosition();
    if (!EvaluateOpenBSpline(lookAts, u, lookAt)) lookAt = current.GetLookAt();
}

// Evaluates a cubic B-spline that starts on the first point and ends on the last; the points
// between generally only pull the curve towards them.
bool EvaluateOpenBSpline(const std::vector<Vec3>& points, float u, Vec3& out) {
    const size_t n = points.size();
    if (n < 4 || !std::isfinite(u)) return false;
    // Clamped uniform knots: four at each end, one segment per point past
    // the fourth.
    const int32_t segments = static_cast<int32_t>(n) - 3;
    // Six points make 3 segments, so u = 0.5 gives t = 1.5, halfway through segment 1.
    const float t = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(segments);
    // At u = 1, t equals the number of segments; the min keeps the index on the last one, so the
    // four points read below exist.
    const int32_t span = std::min(static_cast<int32_t>(t), segments - 1);  // segment index
    // With 3 segments, knots 0 to 9 are 0, 0, 0, 0, 1, 2, 3, 3, 3, 3.
    auto knot = [segments](int32_t i) -> float {
        return static_cast<float>(std::clamp(i - 3, 0, segments));
    };
    // De Boor over the four points that shape this segment.
    const int32_t k = span + 3;  // knot index with knot(k) <= t < knot(k + 1)
    Vec3 d[4];
    for (int32_t j = 0; j < 4; ++j) d[j] = points[static_cast<size_t>(k - 3 + j)];
    for (int32_t r = 1; r <= 3; ++r) {
        // Runs downwards because d[j] needs d[j - 1] from the previous round, which an upward loop
        // would already have replaced.
        for (int32_t j = 3; j >= r; --j) {
            const int32_t i = k - 3 + j;
            const float denominator = knot(i + 4 - r) - knot(i);
            const float alpha = denominator > 0.0f ? (t - knot(i)) / denominator : 0.0f;
            d[j] = Lerp(d[j - 1], d[j], alpha);
        }
    }
    out = d[3];
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

}  // namespace ECam
