#pragma once
// The tree wind: one strength per frame becomes the matrices the tree
// effects sway branches and leaves with.  NumMatrices wind matrices bend
// the whole tree (plus two vibration angles); NumLeafAngles leaf-angle
// matrices rock and rustle the leaves, turned towards the camera.  Every
// motion follows a damped controller whose target the strength, random
// gusts and random impulses set.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Trees/SpeedWindParams.h"
#include "EDisplay/Services/Trees/WindController.h"
#include "EDisplay/Services/Trees/WindUtilities.h"

namespace Tw {
class IFileSystem;
}

namespace ED {

class CSpeedWind {
public:
    struct SBlock {
        SWindMatrix Matrix{};
        float VerticalFactor = 1.0f;
        float Strength = 0.0f;
        float BendAngle = 0.0f;       // degrees
        float DirectionAngle = 0.0f;  // radians
        CWindController Bend, Direction, VibrationX, VibrationY;
    };

    CSpeedWind();
    virtual ~CSpeedWind() = default;

    // Reads the parameter file (a missing file reads as empty); true when
    // it parsed without token errors and its values were applied.  Files
    // above 1 MiB are refused.
    bool Load(Tw::IFileSystem& fileSystem, const std::string& path);
    // The same over the file's text.
    bool LoadText(const std::string& text, const std::string& path);
    void SetParams(const CSpeedWindParams& params);
    const CSpeedWindParams& GetParams() const { return m_Params; }

    // The gusted strength.
    float Advance(float time, float strength, float dx, float dy, float dz);
    void UpdateLeafAngleMatrices(const float direction[3]);

    size_t GetMatrixCount() const { return m_Blocks.size(); }
    const SWindMatrix& GetMatrix(size_t index) const { return m_Blocks[index]->Matrix; }
    const SBlock& GetBlock(size_t index) const { return *m_Blocks[index]; }
    int32_t GetNumLeafAngles() const { return static_cast<int32_t>(m_LeafMatrices.size()); }
    const SWindMatrix& GetLeafAngleMatrix(size_t index) const { return m_LeafMatrices[index]; }
    float GetRockAngle(size_t index) const { return m_RockAngles[index]; }
    float GetRustleAngle(size_t index) const { return m_RustleAngles[index]; }
    const CWindController& GetRockController(size_t index) const { return m_Rock[index]; }
    float GetStrength() const { return m_Strength; }
    float GetTimeStep() const { return m_Step; }
    const CWindController& GetGust() const { return m_Gust; }
    float GetGustEnd() const { return m_GustEnd; }
    const std::string& GetErrorText() const { return m_Error; }
    const std::string& GetTokenErrorText() const { return m_TokenErrors; }
    // Random numbers come from a generator of this wind's own (tests seed it).
    void SetRandomSeed(uint32_t seed) { m_Random.Seed(seed); }
    // Sets one leaf controller's target (checks of the return to rest).
    void SetRockTarget(size_t index, double target) { m_Rock[index].Target = target; }

    static void RotateX(SWindMatrix& m, float degrees);
    static void RotateY(SWindMatrix& m, float degrees);
    static void RotateZ(SWindMatrix& m, float degrees);
    static SWindMatrix AxisAngle(float degrees, float x, float y, float z);
    static SWindMatrix Identity();

private:
    void Rebuild();
    float Random01();
    void StepLeaves(std::vector<CWindController>& controllers, std::vector<float>& angles, const SWindRange& frequency,
                    const SWindRange& range, const SWindGains& low, const SWindGains& high, float leafFactor);

    CSpeedWindParams m_Params;
    float m_LastTime = 0.0f;
    float m_Step = 0.0f;
    bool m_FirstAdvance = true;
    float m_Strength = 0.0f;
    float m_BendFactor = 0.0f;
    float m_LeafFactor = 0.0f;
    float m_GustEnd = 0.0f;
    CWindController m_Gust;
    std::string m_Error;
    std::string m_TokenErrors;
    std::vector<std::unique_ptr<SBlock>> m_Blocks;
    std::vector<CWindController> m_Rock, m_Rustle;
    std::vector<float> m_RockAngles, m_RustleAngles;
    std::vector<SWindMatrix> m_LeafMatrices;
    Platform::Rand15 m_Random{1u};
};

}  // namespace ED
