/*
 * Casts a camera ray through a pixel and collects the atomics it meets, nearest first.
 * PickInWorld, PickInClumps and PickAtHost all end in PickClumps, which tests each atomic with
 * PickAtomic, sorts the records and appends pointers to them to the caller's results. The records
 * live in two arrays shared by every picker, one for world picks and one for clump lists, so a
 * pick makes the pointers from the previous pick of its kind stale. HandleInput builds clicks on
 * top of this: a press stores a hit, a move may drop it, and the release picks again and tells the
 * host.
 */
#include "Tools/RwTools/Picker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/World.h"
#include "Tools/RwTools/MouseInput.h"
#include "Tools/RwTools/RwToolsClasses.h"

namespace Kit = Platform::Kit;

namespace ERwTools {
namespace {

// A move of at most this many pixels from the press keeps a click.
constexpr int32_t kPickerClickSlack = 2;

// The records of the last world pick and of the last clump-list pick.
std::vector<SPickRecord>& WorldPickRecords() {
    static std::vector<SPickRecord> records;
    return records;
}
std::vector<SPickRecord>& ClumpPickRecords() {
    static std::vector<SPickRecord> records;
    return records;
}

// Where the line enters the sphere, as a fraction of the line (0 when it
// starts inside); false when it misses it.
bool LineEntersSphere(const Kit::Line& line, const Kit::Vec3& centre, float radius, float& fraction) {
    // Solves |m + t*d| = radius for t, as a*t*t + 2*b*t + c = 0, and takes the smaller root. For a
    // line from x = 0 to 100 and a sphere of radius 10 at x = 50: a = 10000, b = -5000, c = 2400,
    // the discriminant is 1000000, and t = (5000 - 1000) / 10000 = 0.4, so the line enters at x =
    // 40.
    const Kit::Vec3 d = line.end - line.start;
    const Kit::Vec3 m = line.start - centre;
    const float a = d.x * d.x + d.y * d.y + d.z * d.z;
    // A line of no length has no direction, and a would be the divisor below.
    if (a <= 0.0f) return false;
    const float b = m.x * d.x + m.y * d.y + m.z * d.z;
    const float c = m.x * m.x + m.y * m.y + m.z * m.z - radius * radius;
    if (c > 0.0f && b > 0.0f) return false;  // outside and going away
    const float discriminant = b * b - a * c;
    if (discriminant < 0.0f) return false;
    // From a start inside the sphere the smaller root is negative, hence the clamp to 0.
    fraction = std::max((-b - std::sqrt(discriminant)) / a, 0.0f);
    return true;
}

struct SNearestTriangle {
    bool Found = false;
    int Triangle = 0;
    float Fraction = 0.0f;
    Kit::Vec3 Point{0, 0, 0};
};

// Compares each triangle because the first one met need not be the nearest; on equal fractions the
// earlier one stays. It answers true every time, so it never asks for an early end.
bool KeepNearestTriangle(Kit::Atomic*, int triangle, float fraction, const Kit::Vec3& point, void* data) {
    auto* nearest = static_cast<SNearestTriangle*>(data);
    if (!nearest->Found || fraction < nearest->Fraction) *nearest = {true, triangle, fraction, point};
    return true;
}

// The record of one atomic, when the line hits it.
bool PickAtomic(Kit::Atomic* atomic, const Kit::Line& line, IPickFilter* filter, SPickRecord& record) {
    if (atomic->GetGeometry() == nullptr || atomic->GetClump() == nullptr) return false;
    const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(atomic->GetClump());
    if (data == nullptr || data->DisplayEntity == nullptr) return false;
    const Kit::Sphere* sphere = atomic->GetWorldBoundingSphere();
    if (sphere == nullptr) return false;
    float radius = sphere->radius;
    bool large = radius > kLargeAtomicRadius;
    if (filter != nullptr) {
        // The filter works on copies, so whatever it writes is dropped when it answers false.
        bool filteredLarge = large;
        float filteredRadius = radius;
        if (filter->Filter(atomic, filteredLarge, filteredRadius)) {
            large = filteredLarge;
            radius = filteredRadius;
        }
    }
    float entry = 0.0f;
    // The sphere test comes first for large atomics too and spares them the triangle walk. An
    // entry of 1 or more means the sphere begins at or beyond the far end of the line.
    if (!LineEntersSphere(line, sphere->center, radius, entry) || entry >= 1.0f) return false;
    if (!large) {
        // The entry fraction and the triangle fraction below are measured along the same line, so
        // both kinds of record can be sorted together.
        record = {atomic, 0, {0, 0, 0}, entry};
        return true;
    }
    // The nearest triangle the line meets: the surface a click reaches first.
    SNearestTriangle nearest;
    atomic->ForAllIntersections(line, &KeepNearestTriangle, &nearest);
    if (!nearest.Found) return false;
    record = {atomic, nearest.Triangle, nearest.Point, nearest.Fraction};
    return true;
}

template <class ClumpList>
uint32_t PickClumps(std::vector<SPickRecord>& records, PickResults& results, const ClumpList& clumps,
                    Kit::Camera* camera, int32_t x, int32_t y, IPickFilter* filter) {
    // Cleared before the camera is checked, so a pick that fails also ends the life of the earlier
    // records.
    records.clear();
    Kit::Line line{};
    if (camera == nullptr ||
        camera->CalcPixelRay(&line, {static_cast<float>(x), static_cast<float>(y)}) == nullptr) {
        return 0;
    }
    for (Kit::Clump* clump : clumps) {
        if (clump == nullptr) continue;
        for (Kit::Atomic* atomic : clump->Atomics()) {
            SPickRecord record;
            if (PickAtomic(atomic, line, filter, record)) records.push_back(record);
        }
    }
    // Stable, so records at equal distance keep the order of their clumps and atomics.
    std::stable_sort(records.begin(), records.end(),
                     [](const SPickRecord& a, const SPickRecord& b) { return a.Distance < b.Distance; });
    // Pointers are taken only now: push_back may move the array and the sort swaps its contents,
    // so earlier ones could dangle or name another hit.
    for (const SPickRecord& record : records) results.push_back(&record);
    return static_cast<uint32_t>(records.size());
}

}  // namespace

void* CRwPicker::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
        // Each cast is made before the conversion to void*, because every base has its own address
        // and the caller will use the pointer as the interface it asked for.
        case EToolsManager::kRuntimeClassId: return GetRwToolsRuntimeClass(kClassId);
        case kPickerId: return static_cast<IPicker*>(this);
        case EToolsManager::kInputDrivenId: return static_cast<EToolsManager::IInputDriven*>(this);
        case kSimpleToolPartId: return static_cast<EToolsManager::ITool*>(&m_Tool);
        default: return nullptr;
    }
}

uint32_t CRwPicker::PickInClumps(PickResults& results, const std::vector<Kit::Clump*>& clumps, Kit::Camera* camera,
                                 int32_t x, int32_t y, IPickFilter* filter) {
    return PickClumps(ClumpPickRecords(), results, clumps, camera, x, y, filter);
}

uint32_t CRwPicker::PickInWorld(PickResults& results, Kit::Camera* camera, int32_t x, int32_t y,
                                IPickFilter* filter) {
    Kit::World* world = camera != nullptr ? camera->GetWorld() : nullptr;
    if (world == nullptr) {
        WorldPickRecords().clear();
        return 0;
    }
    return PickClumps(WorldPickRecords(), results, world->Clumps(), camera, x, y, filter);
}

uint32_t CRwPicker::PickAtHost(PickResults& results, int32_t x, int32_t y, IPickFilter* filter) {
    IPickerHost* host = Host();
    return PickInWorld(results, host != nullptr ? host->GetPickCamera(x, y, filter) : nullptr, x, y, filter);
}


bool CRwPicker::HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) {
    const Tw::CMouseEvent* mouse = AsMouseEvent(event);
    if (mouse == nullptr) return false;
    switch (event.GetEventId()) {
        case Tw::EventMouseMove:
            // The slack counts for each axis from the press: after a press at (100, 100), a move
            // to (102, 98) keeps the click and one to (103, 100) ends it.
            if (std::abs(mouse->m_X - m_PressX) <= kPickerClickSlack &&
                std::abs(mouse->m_Y - m_PressY) <= kPickerClickSlack) {
                return true;
            }
            // Coming back to the press position does not restore the click; only a new press does.
            m_Pressed.reset();
            m_Dragged = true;
            return false;
        case Tw::EventMouseButtonDown: {
            const bool leftAlone = MouseButtons(*mouse) == static_cast<uint32_t>(Tw::kMouseButtonLeft);
            if (!leftAlone || handledBy != nullptr) return false;
            PickResults results;
            PickAtHost(results, mouse->m_X, mouse->m_Y, nullptr);
            m_Pressed.reset();
            if (!results.empty()) m_Pressed = *results.front();
            m_PressX = mouse->m_X;
            m_PressY = mouse->m_Y;
            m_Dragged = false;
            return false;
        }
        case Tw::EventMouseButtonUp: {
            if (MouseButtons(*mouse) != static_cast<uint32_t>(Tw::kMouseButtonLeft)) return false;
            IPickerHost* host = Host();
            // The stored hit only says that the click began on something. The host gets the hit of
            // a fresh pick at the release, and hears nothing if that pick is empty.
            if (m_Pressed.has_value()) {
                m_Pressed.reset();
                PickResults results;
                PickAtHost(results, mouse->m_X, mouse->m_Y, nullptr);
                if (!results.empty() && host != nullptr) return host->OnPicked(results.front(), MouseModifiers(*mouse));
                return false;
            }
            // A click on nothing.
            if (!m_Dragged && host != nullptr) host->OnPicked(nullptr, MouseModifiers(*mouse));
            return false;
        }
        default:
            return false;
    }
}

}  // namespace ERwTools
