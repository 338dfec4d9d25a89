// Copying clutter between regions: the regions of a rectangle taken out as
// copies, moved and turned (the copy buffer does this with quarter turns),
// and pasted back into the map around a circle; and a template region's
// clutter copied into a region by the clutter brush.

#include <cmath>
#include <cstdint>

#include "EGameLogic/Landscape/ClutterRegions.h"

namespace EGL {

namespace {

// Degrees to radians, as the editor has always turned clutter.
constexpr float kClutterDegreesToRadians = 0.017453293f;

float CopyDistanceSquared(const C2DVector& a, const C2DVector& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

// A radius nothing can lie within.
bool IsEmptyRadius(float radius) { return !(radius >= 0.0f); }

// Turns by a cosine and sine worked out by the caller, so one pair serves all the points of a
// region.
C2DVector TurnedAbout(const C2DVector& point, const C2DVector& pivot, float c, float s) {
    const float dx = point.X - pivot.X;
    const float dy = point.Y - pivot.Y;
    return C2DVector(pivot.X + dx * c - dy * s, pivot.Y + dx * s + dy * c);
}

// An item's offset: the value truncated towards zero, kept to 16 bits.
uint16_t TruncatedOffset(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(value));
}

}  // namespace

// ---- CClutterRegion -----------------------------------------------------------

bool CClutterRegion::CopyWithinCircle(const C2DVector& centre, float radius, const CClutterRegion& source) {
    // Tested before squaring, since a radius of -5 would otherwise turn into a limit of 25. NaN is
    // refused here too.
    if (IsEmptyRadius(radius)) return false;
    const float limit = radius * radius;
    bool copied = false;
    for (const auto& [type, items] : source.m_InfoMap) {
        std::vector<SClutterItem>* target = nullptr;
        for (const SClutterItem& item : items) {
            // The source item's offset is laid over this region's own corner, so the template's
            // pattern lands here wherever the template itself lies. The source must be another
            // region, because items are appended here while its lists are walked.
            const C2DVector position(m_MinCorner.X + item.X, m_MinCorner.Y + item.Y);
            if (!(CopyDistanceSquared(position, centre) <= limit)) continue;
            // The type's entry is made only when a first item passes, so a type wholly outside the
            // circle leaves no empty list behind.
            if (target == nullptr) target = &m_InfoMap[type];
            target->push_back(item);
            copied = true;
        }
    }
    if (copied) Touch();
    return copied;
}

// The items need no change, as their offsets count from the lower corner that moves with them.
void CClutterRegion::Translate(const C2DVector& offset) {
    m_MinCorner += offset;
    m_MaxCorner += offset;
    m_Center += offset;
    Touch();
}

void CClutterRegion::Rotate(const C2DVector& pivot, int32_t degrees) {
    const float angle = static_cast<float>(degrees) * kClutterDegreesToRadians;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Turning swaps the roles of the corners, so they are sorted again afterwards: a quarter turn
    // about the origin takes (0, 0) and (3200, 3200) to (0, 0) and (-3200, 3200), giving the
    // bounds (-3200, 0) to (0, 3200). Two opposite corners describe the turned square only for
    // quarter turns.
    const C2DVector first = TurnedAbout(m_MinCorner, pivot, c, s);
    const C2DVector second = TurnedAbout(m_MaxCorner, pivot, c, s);
    m_MinCorner = C2DVector(std::fmin(first.X, second.X), std::fmin(first.Y, second.Y));
    m_MaxCorner = C2DVector(std::fmax(first.X, second.X), std::fmax(first.Y, second.Y));
    m_Center = TurnedAbout(m_Center, pivot, c, s);
    // Items turn about the region's centre in its new local frame, not about the pivot. For a
    // quarter turn with the centre at (1600, 1600), the offset (100, 200) becomes about (3000,
    // 100).
    const C2DVector localCentre = m_Center - m_MinCorner;
    for (auto& [type, items] : m_InfoMap) {
        for (SClutterItem& item : items) {
            const C2DVector turned =
                TurnedAbout(C2DVector(static_cast<float>(item.X), static_cast<float>(item.Y)), localCentre, c, s);
            item.X = TruncatedOffset(turned.X);
            item.Y = TruncatedOffset(turned.Y);
        }
    }
    Touch();
}

// ---- CClutterRegionArray -------------------------------------------------------

void CClutterRegionArray::CollectRegionsInRect(const C2DVector& minimum, const C2DVector& maximum,
                                               std::vector<CClutterRegion>& regions) const {
    for (const CClutterRegion& region : m_Regions) {
        // Regions that merely touch the rectangle are taken as well.
        if (region.GetMaxCorner().X < minimum.X || region.GetMinCorner().X > maximum.X ||
            region.GetMaxCorner().Y < minimum.Y || region.GetMinCorner().Y > maximum.Y) {
            continue;
        }
        // A full copy goes out, so moving or turning it later leaves the map's region alone.
        regions.push_back(region);
    }
}

void CClutterRegionArray::PasteRegions(const C2DVector& centre, float radius,
                                       const std::vector<CClutterRegion>& sources) {
    for (const CClutterRegion& source : sources) {
        if (source.RectWithinRadius(centre, radius)) PasteRegion(centre, radius, source);
    }
}

void CClutterRegionArray::PasteRegion(const C2DVector& centre, float radius, const CClutterRegion& source) {
    if (IsEmptyRadius(radius)) return;
    const float limit = radius * radius;
    const C2DVector& from = source.GetMinCorner();
    // A moved source need not line up with the grid and can lie over several regions, so its items
    // are offered to each region the circle reaches.
    for (uint32_t index = 0; index < m_Regions.size(); ++index) {
        CClutterRegion& target = m_Regions[index];
        if (!target.RectWithinRadius(centre, radius)) continue;
        const C2DVector& low = target.GetMinCorner();
        const C2DVector& high = target.GetMaxCorner();
        bool saved = false;
        for (const auto& [type, items] : source.GetInfoMap()) {
            for (const SClutterItem& item : items) {
                const C2DVector position(from.X + item.X, from.Y + item.Y);
                // Strict, unlike CopyWithinCircle: an item exactly on the circle is not pasted,
                // and a radius of 0 pastes nothing.
                if (!(CopyDistanceSquared(position, centre) < limit)) continue;
                // The lower borders belong to the region and the upper ones do not, so an item on
                // the line between two neighbours is pasted once, into the one that starts there.
                if (!(position.X >= low.X && position.X < high.X && position.Y >= low.Y && position.Y < high.Y)) {
                    continue;
                }
                // The snapshot has to be taken before the first item goes in, and regions that
                // receive nothing are not saved.
                if (!saved) {
                    SnapshotRegion(index);
                    saved = true;
                }
                SClutterItem pasted = item;
                // The offset is measured anew from the target's corner: an item at 2000 in a
                // source starting at 1600 stands at 3600, which is 400 in a target starting at
                // 3200.
                pasted.X = TruncatedOffset(position.X - low.X);
                pasted.Y = TruncatedOffset(position.Y - low.Y);
                target.m_InfoMap[type].push_back(pasted);
            }
        }
        if (saved) target.Touch();
    }
}

}  // namespace EGL
