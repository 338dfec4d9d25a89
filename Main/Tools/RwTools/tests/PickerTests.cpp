// The picker over a kit scene: its world picks against a brute-force ray
// test over every triangle of a few hundred boxes, and its clicks.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "Tools/RwTools/Picker.h"
#include "Tools/Testing/ToolSceneTest.h"
#include "TwLib/Events/InputEvents.h"

namespace {

using namespace ERwTools;
using namespace ToolsTest;

// What the test itself finds along a ray: the nearest triangle of one box,
// from the box's own corners turned and moved as its frame says.
struct SBruteHit {
    Kit::Atomic* Atomic = nullptr;
    float Fraction = 0.0f;
    // A ray through the diagonal of a box face meets both triangles of that face at one fraction,
    // and the picker may rightly name either.
    std::vector<int> Triangles;  // every triangle met at that fraction
};

// Turns the corner about the vertical axis, then moves it to the centre, so the turn leaves z
// alone. With Degrees 90 and Centre (100, 200, 0), the local point (10, 0, 5) lands at (100, 210,
// 5).
Kit::Vec3 Placed(const SBox& box, const Kit::Vec3& local) {
    const float r = box.Degrees * 3.14159265358979f / 180.0f;
    const double c = std::cos(r), s = std::sin(r);
    return {static_cast<float>(c * local.x - s * local.y + box.Centre.x),
            static_cast<float>(s * local.x + c * local.y + box.Centre.y), local.z + box.Centre.z};
}

// Moeller-Trumbore in doubles; the fraction along the segment.
std::optional<double> SegmentMeetsTriangle(const Kit::Line& line, const Kit::Vec3& a, const Kit::Vec3& b,
                                           const Kit::Vec3& c) {
    const double d[3] = {line.end.x - line.start.x, line.end.y - line.start.y, line.end.z - line.start.z};
    const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    // The cross product of the ray direction and the second edge; its dot product with the first
    // edge is the determinant that scales u, v and t.
    const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // Close to zero the ray runs parallel to the triangle's plane, and the divisions below would
    // blow up. The sign is not tested, so triangles seen from behind count as well.
    if (std::fabs(det) < 1e-12) return std::nullopt;
    const double s[3] = {line.start.x - a.x, line.start.y - a.y, line.start.z - a.z};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    // u and v are the weights of the corners b and c, so u = 0.7 with v = 0.4 adds up to 1.1 and
    // lies outside the triangle. The limits on t keep the hit between the two ends of the segment.
    if (u < 0 || v < 0 || u + v > 1 || t < 0 || t > 1) return std::nullopt;
    return t;
}

// Every pickable box the segment meets, nearest first.
std::vector<SBruteHit> BruteForce(const Kit::Line& line, const std::vector<SBox>& boxes,
                                  const std::vector<Kit::Clump*>& clumps) {
    std::vector<SBruteHit> hits;
    // The index ties the two lists together: clumps[i] must be the clump built from boxes[i].
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i].Pickable) continue;
        std::optional<double> nearest;
        std::vector<std::pair<double, int>> met;
        // Six faces of two triangles each. The index is later compared with the picker's triangle
        // number, so BoxTriangles must list them in the order of the kit geometry.
        for (int t = 0; t < 12; ++t) {
            const auto& corners = BoxTriangles()[t];
            const auto hit = SegmentMeetsTriangle(line, Placed(boxes[i], BoxCorner(boxes[i], corners[0])),
                                                  Placed(boxes[i], BoxCorner(boxes[i], corners[1])),
                                                  Placed(boxes[i], BoxCorner(boxes[i], corners[2])));
            if (!hit) continue;
            met.emplace_back(*hit, t);
            // Only the nearest fraction is kept for the box, as the picker gives one record for
            // each atomic and not one for each wall.
            if (!nearest || *hit < *nearest) nearest = hit;
        }
        if (!nearest) continue;
        SBruteHit hit{clumps[i]->Atomics()[0], static_cast<float>(*nearest), {}};
        for (const auto& [fraction, triangle] : met) {
            // A second pass, because the nearest fraction is known only after all twelve
            // triangles. The small margin catches neighbours that share the edge or corner the ray
            // went through but differ by rounding.
            if (fraction - *nearest < 1e-6) hit.Triangles.push_back(triangle);
        }
        hits.push_back(hit);
    }
    std::sort(hits.begin(), hits.end(), [](const SBruteHit& a, const SBruteHit& b) { return a.Fraction < b.Fraction; });
    return hits;
}

// Tests every atomic as a large one.
class CAllLarge final : public IPickFilter {
public:
    // The radius is left as it is, so the picker's sphere test still runs with the real sphere.
    // Answering true is what makes the change to large count.
    bool Filter(Kit::Atomic*, bool& large, float&) override {
        large = true;
        return true;
    }
};

class PickerScene : public CToolSceneTest {
protected:
    // 320 boxes over the camera's view, a third of them large (bounding
    // radius above 250), one in twenty not belonging to a display object.
    void BuildScene() {
        // A fixed seed gives the same scene on every run with the same standard library, so a
        // failing pixel can be looked at again.
        std::mt19937 random(20240611);
        std::uniform_real_distribution<float> x(500.0f, 3500.0f), y(300.0f, 4500.0f), z(-100.0f, 300.0f);
        std::uniform_real_distribution<float> small(20.0f, 120.0f), large(160.0f, 420.0f), turn(0.0f, 360.0f);
        for (int i = 0; i < 320; ++i) {
            SBox box;
            // Braces evaluate their values from left to right, so the draws fall to x, y and z in
            // a fixed order.
            box.Centre = {x(random), y(random), z(random)};
            // Gives 107 large boxes. Their half sizes are at least 160, so a sphere around the
            // corners has a radius of at least 160 * sqrt(3), about 277 and above the limit of
            // 250. The small ones reach at most 120 * sqrt(3), about 208.
            const bool big = i % 3 == 0;
            box.Half = {big ? large(random) : small(random), big ? large(random) : small(random),
                        big ? large(random) : small(random)};
            box.Degrees = turn(random);
            // Leaves out boxes 7, 27, 47 and so on up to 307, 16 in all. The remainder 7 falls on
            // large and small boxes alike.
            box.Pickable = i % 20 != 7;
            // Boxes grows in step with the clumps made by AddBox, since the checks pair them by
            // index.
            Boxes.push_back(box);
            AddBox(box);
        }
    }
    // Every `step`th pixel from `first` in both directions: the pixel, its
    // ray, what the brute force finds and what the picker answers.
    using PixelCheck = std::function<void(int32_t x, int32_t y, const Kit::Line& ray,
                                          const std::vector<SBruteHit>& triangles, const PickResults& results)>;
    void ForEachPixel(int32_t first, int32_t step, IPickFilter* filter, const PixelCheck& check) {
        for (int32_t py = first; py < kRasterHeight; py += step) {
            for (int32_t px = first; px < kRasterWidth; px += step) {
                Kit::Line ray{};
                // A failed ASSERT leaves only the function it stands in, here ForEachPixel; the
                // test that called it goes on.
                ASSERT_NE(Camera->CalcPixelRay(&ray, {float(px), float(py)}), nullptr);
                // New for each pixel, because a pick appends to the results it is given.
                PickResults results;
                ASSERT_EQ(Picker.PickInWorld(results, Camera, px, py, filter), results.size());
                check(px, py, ray, BruteForce(ray, Boxes, Clumps), results);
            }
        }
    }
    std::vector<SBox> Boxes;
    CRwPicker Picker;
};

TEST_F(PickerScene, TriangleTestedPicksMatchABruteForceRayTestOverEveryTriangle) {
    BuildScene();
    CAllLarge allLarge;
    uint32_t raysWithHits = 0, overlapping = 0;
    // With every atomic tested by triangles, the picker and the brute force answer the same
    // question, so hits can be compared one to one.
    ForEachPixel(0, 6, &allLarge, [&](int32_t px, int32_t py, const Kit::Line& ray,
                                      const std::vector<SBruteHit>& expected, const PickResults& results) {
        // Stops this pixel when the counts differ, as the loop below indexes both lists. The
        // return leaves only the lambda, so the other pixels are still checked.
        ASSERT_EQ(results.size(), expected.size()) << "pixel " << px << "," << py;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Comparing by position checks the nearest-first order together with the atomics
            // themselves.
            EXPECT_EQ(results[i]->Atomic, expected[i].Atomic) << "pixel " << px << "," << py << " hit " << i;
            EXPECT_NEAR(results[i]->Distance, expected[i].Fraction, 2e-5f) << "pixel " << px << "," << py;
            EXPECT_NE(std::find(expected[i].Triangles.begin(), expected[i].Triangles.end(), results[i]->Triangle),
                      expected[i].Triangles.end())
                << "pixel " << px << "," << py << ": triangle " << results[i]->Triangle;
            // The expected point comes from the ray and the brute-force fraction, so it does not
            // depend on the point the picker worked out.
            const Kit::Vec3 at = ray.start + (ray.end - ray.start) * expected[i].Fraction;
            EXPECT_NEAR(results[i]->Point.x, at.x, 0.5f);
            EXPECT_NEAR(results[i]->Point.y, at.y, 0.5f);
            EXPECT_NEAR(results[i]->Point.z, at.z, 0.5f);
        }
        raysWithHits += expected.empty() ? 0 : 1;
        overlapping += expected.size() > 1 ? 1 : 0;
    });
    // The scene is dense enough that the comparison says something.
    EXPECT_GT(raysWithHits, 200u);
    EXPECT_GT(overlapping, 50u);
}

// Runs without a filter, so the bounding radius alone decides how an atomic is tested. Each box is
// checked on its own for every ray, including those that must give no record.
TEST_F(PickerScene, SmallAtomicsGoByTheirSphereAndLargeOnesByTheirTriangles) {
    BuildScene();
    uint32_t largeSphereOnly = 0, smallSphereOnly = 0;
    ForEachPixel(1, 5, nullptr, [&](int32_t, int32_t, const Kit::Line& ray, const std::vector<SBruteHit>& triangles,
                                    const PickResults& results) {
        for (size_t i = 1; i < results.size(); ++i) EXPECT_LE(results[i - 1]->Distance, results[i]->Distance);
        for (size_t b = 0; b < Boxes.size(); ++b) {
            Kit::Atomic* atomic = Clumps[b]->Atomics()[0];
            const auto record = std::find_if(results.begin(), results.end(),
                                             [&](const SPickRecord* r) { return r->Atomic == atomic; });
            const auto hit = std::find_if(triangles.begin(), triangles.end(),
                                          [&](const SBruteHit& h) { return h.Atomic == atomic; });
            // The sphere the kit gives the atomic, met by the segment?
            const Kit::Sphere sphere = *atomic->GetWorldBoundingSphere();
            // The same line and sphere equation as in the picker, but worked out in doubles
            // straight from its two roots, with none of the picker's early exits.
            const Kit::Vec3 d = ray.end - ray.start, m = ray.start - sphere.center;
            const auto dot = [](const Kit::Vec3& p, const Kit::Vec3& q) {
                return double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z;
            };
            const double a = dot(d, d), bb = dot(m, d), c = dot(m, m) - double(sphere.radius) * sphere.radius;
            const double disc = bb * bb - a * c;
            // The discriminant is tested first, so no root of a negative number is taken. The near
            // root must lie before the segment's end and the far root not before its start: roots
            // of -0.2 and 0.3 mean a start inside the sphere, which counts as met.
            const bool sphereMet = Boxes[b].Pickable && disc >= 0 && (-bb - std::sqrt(disc)) / a < 1 &&
                                   (-bb + std::sqrt(disc)) / a >= 0;
            if (sphere.radius > kLargeAtomicRadius) {
                // By the triangles: no record where only the sphere is met.
                ASSERT_EQ(record != results.end(), hit != triangles.end()) << "large box " << b;
                if (hit != triangles.end()) EXPECT_NEAR((*record)->Distance, hit->Fraction, 2e-5f);
                // Counts the rays that pass through the sphere beside the box. Without some of
                // these, the two ways of testing could not be told apart.
                largeSphereOnly += sphereMet && hit == triangles.end() ? 1 : 0;
            } else {
                ASSERT_EQ(record != results.end(), sphereMet) << "small box " << b;
                // The sphere encloses the box, so the ray enters it no later than it meets a wall;
                // the margin is for rounding.
                if (hit != triangles.end()) EXPECT_LE((*record)->Distance, hit->Fraction + 1e-5f);
                if (record != results.end()) EXPECT_EQ((*record)->Triangle, 0);
                smallSphereOnly += sphereMet && hit == triangles.end() ? 1 : 0;
            }
        }
    });
    EXPECT_GT(largeSphereOnly, 0u) << "no ray met a large sphere beside its box";
    EXPECT_GT(smallSphereOnly, 0u) << "no ray met a small sphere beside its box";
}

// A small box standing inside a large one, in front of its back wall: the
// ray meets the large box's front wall, then the small box, then the back
// wall, and the records come in that order whichever wall's triangles come
// first in the large box.
TEST_F(PickerScene, ARecordLiesWhereTheRayFirstMeetsTheSurface) {
    const Kit::Vec3 centre{2000.0f, 1300.0f, 0.0f};
    // The quarter turns bring a different wall to the front each time while the box keeps its
    // outline. A picker that took the first triangle met, and not the nearest, would fail for some
    // of them.
    for (const float turn : {0.0f, 90.0f, 180.0f, 270.0f}) {
        // Each turn starts from an empty scene. The list is cleared as well, so that it keeps no
        // pointers to destroyed clumps.
        for (Kit::Clump* clump : Clumps) Kit::Clump::Destroy(clump);
        Clumps.clear();
        // Its corners lie 300 * sqrt(3), about 520, from the centre, so it is tested by triangles.
        // The small box, at about 52, goes by its sphere, and the test thus also covers the
        // sorting of both kinds together.
        Kit::Clump* large = AddBox({centre, {300, 300, 300}, turn, true});
        Kit::Clump* small = AddBox({centre, {30, 30, 30}, 0.0f, true});
        const Kit::Vec2 pixel = PixelOf(centre);
        PickResults results;
        ASSERT_EQ(Picker.PickInWorld(results, Camera, int32_t(pixel.x), int32_t(pixel.y), nullptr), 2u) << turn;
        EXPECT_EQ(results[0]->Atomic, large->Atomics()[0]) << turn;
        EXPECT_EQ(results[1]->Atomic, small->Atomics()[0]) << turn;
        // The front wall faces the camera: its point is nearer to it.
        EXPECT_LT(results[0]->Point.y, centre.y) << turn;
    }
}

TEST_F(PickerScene, AtomicsWithoutADisplayObjectOrGeometryAreNotPicked) {
    const Kit::Vec3 centre{2000.0f, 1300.0f, 0.0f};
    AddBox({centre, {60, 60, 60}, 0.0f, false});
    Kit::Clump* bare = AddBox({centre, {80, 80, 80}, 0.0f, true});
    // Both boxes stand right on the ray, so only the checks for a display object and for geometry
    // can keep them out of the results.
    bare->Atomics()[0]->SetGeometry(nullptr, 0);
    const Kit::Vec2 pixel = PixelOf(centre);
    PickResults results;
    EXPECT_EQ(Picker.PickInWorld(results, Camera, int32_t(pixel.x), int32_t(pixel.y), nullptr), 0u);
    // A clump list picks only the clumps given.
    Kit::Clump* shown = AddBox({centre, {40, 40, 40}, 0.0f, true});
    // On the same ray as the box before it but not in the list passed below, so a pick that looked
    // at the whole world would count it too.
    AddBox({centre, {20, 20, 20}, 0.0f, true});
    // The results can be reused here because the world pick before added nothing to them.
    EXPECT_EQ(Picker.PickInClumps(results, {shown}, Camera, int32_t(pixel.x), int32_t(pixel.y), nullptr), 1u);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->Atomic, shown->Atomics()[0]);
    // Without a camera nothing is picked.
    EXPECT_EQ(Picker.PickInWorld(results, nullptr, 1, 1, nullptr), 0u);
}

// ---------------------------------------------------------------- clicks

class CPickerHost final : public Tw::IObject, public IPickerHost {
public:
    explicit CPickerHost(Kit::Camera* camera) : m_Camera(camera) {}
    uint32_t GetClassIdentifier() const override { return 0x51; }
    // Answers the host identifier only, which is the part the picker asks its target for.
    void* CastToIdentifier(uint32_t id) override {
        return id == kPickerHostId ? static_cast<IPickerHost*>(this) : nullptr;
    }
    Kit::Camera* GetPickCamera(int32_t, int32_t, IPickFilter*) override { return m_Camera; }
    bool OnPicked(const SPickRecord* record, uint32_t modifiers) override {
        // Keeps the atomic and not the record, because the picker's record array is reused by the
        // next pick.
        Picked.push_back({record != nullptr ? record->Atomic : nullptr, modifiers});
        return Answer;
    }
    std::vector<std::pair<Kit::Atomic*, uint32_t>> Picked;
    // True by default, so a host answer passed on by the picker differs from the false it gives by
    // itself.
    bool Answer = true;

private:
    Kit::Camera* m_Camera;
};

// The key data carries the button and modifier bits together, as in left | shift below.
Tw::CMouseEvent Mouse(uint32_t id, int32_t keyData, int32_t x, int32_t y) { return {id, keyData, 1, x, y, 0}; }

TEST_F(PickerScene, AClickReportsTheNearestHitAndADragOfMoreThanTwoPixelsNothing) {
    const Kit::Vec3 centre{2000.0f, 1300.0f, 0.0f};
    Kit::Clump* box = AddBox({centre, {80, 80, 80}, 0.0f, true});
    const Kit::Vec2 on = PixelOf(centre);
    const int32_t x = int32_t(on.x), y = int32_t(on.y);
    CPickerHost host(Camera);
    ASSERT_TRUE(Picker.GetSimpleTool().Attach(&host));
    const int32_t left = Tw::kMouseButtonLeft, shift = Tw::kKeyDataShift;

    // The cases sit on both sides of the slack. A move of (2, -2) is about 2.8 pixels long but
    // still a click, since each axis is measured by itself.
    struct SCase {
        const char* name;
        int32_t moveX, moveY;  // after the press
        bool clickOnBox;
        size_t reports;
        bool reportsBox;
    };
    const SCase cases[] = {
        {"still", 0, 0, true, 1, true},
        {"2 pixels", 2, -2, true, 1, true},
        {"3 pixels", 3, 0, true, 0, false},
        {"on nothing", 0, 0, false, 1, false},
        {"on nothing, dragged", 0, 3, false, 0, false},
    };
    for (const SCase& c : cases) {
        host.Picked.clear();
        // Pixel (2, 2) lies in a corner of the raster, away from the only box in the scene.
        const int32_t px = c.clickOnBox ? x : 2, py = c.clickOnBox ? y : 2;
        EXPECT_FALSE(Picker.HandleInput(Mouse(Tw::EventMouseButtonDown, left | shift, px, py), nullptr)) << c.name;
        EXPECT_EQ(Picker.HasPressedHit(), c.clickOnBox) << c.name;
        const bool swallowed = Picker.HandleInput(Mouse(Tw::EventMouseMove, left, px + c.moveX, py + c.moveY), nullptr);
        EXPECT_EQ(swallowed, std::abs(c.moveX) <= 2 && std::abs(c.moveY) <= 2) << c.name;
        // The release is back at the press position in every case, so the dragged cases also show
        // that returning there does not revive the click.
        const bool answer = Picker.HandleInput(Mouse(Tw::EventMouseButtonUp, left | shift, px, py), nullptr);
        ASSERT_EQ(host.Picked.size(), c.reports) << c.name;
        if (c.reports == 1) {
            EXPECT_EQ(host.Picked[0].first, c.reportsBox ? box->Atomics()[0] : nullptr) << c.name;
            // The left button bit has been taken out of the value the host receives; only the
            // modifier remains.
            EXPECT_EQ(host.Picked[0].second, uint32_t(shift)) << c.name;
        }
        // The host's answer is the picker's for a hit; a click on nothing
        // answers false.
        EXPECT_EQ(answer, c.reports == 1 && c.reportsBox) << c.name;
    }

    // Only a press of the left button alone that nobody handled starts a click.
    host.Picked.clear();
    // Each release in the loop dropped its stored hit, so a hit found here could only come from
    // this press.
    Picker.HandleInput(Mouse(Tw::EventMouseButtonDown, Tw::kMouseButtonRight, x, y), nullptr);
    EXPECT_FALSE(Picker.HasPressedHit());
    // Any object given as the handler marks the press as taken; the host merely serves as one.
    Picker.HandleInput(Mouse(Tw::EventMouseButtonDown, left, x, y), &host);
    EXPECT_FALSE(Picker.HasPressedHit());
    Picker.HandleInput(Mouse(Tw::EventMouseButtonDown, left | Tw::kMouseButtonRight, x, y), nullptr);
    EXPECT_FALSE(Picker.HasPressedHit());
    // The box went away between press and release: nothing is reported.
    Picker.HandleInput(Mouse(Tw::EventMouseButtonDown, left, x, y), nullptr);
    ASSERT_TRUE(Picker.HasPressedHit());
    // Taken out of the world but not destroyed: the press still holds its hit, while the pick at
    // the release finds nothing.
    World->RemoveClump(box);
    EXPECT_FALSE(Picker.HandleInput(Mouse(Tw::EventMouseButtonUp, left, x, y), nullptr));
    EXPECT_TRUE(host.Picked.empty());
    World->AddClump(box);
    // Keys are not the picker's.
    EXPECT_FALSE(Picker.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 0x41), nullptr));
    // The host is local to this test and the picker belongs to the fixture, which outlives it, so
    // the link must be cut before the host goes.
    Picker.GetSimpleTool().Detach();
}

}  // namespace
