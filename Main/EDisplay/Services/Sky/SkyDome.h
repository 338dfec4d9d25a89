#pragma once
// The sky: two half domes centred on the camera.  The sky dome (effect
// "SkyDome") carries the sun and the first cloud layer, the cloud dome
// inside it (effect "CloudLayer") the second and the third.  The cloud
// values of the three layers are named values of the effective
// environment settings: "CloudColor", "CloudCover", "CloudSpeed" and
// "CloudTilingFactor" followed by the layer's digit ("0" for any layer but
// 1 and 2).

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Kit/Core/Types.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Camera;
class Clump;
class Texture;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class ISkyDome {
public:
    virtual ~ISkyDome() = default;
    virtual void Release() = 0;
    // Draws both domes around the camera; `updateMatrices` first lets the
    // effect manager take the current camera's matrices.
    virtual void RenderSky(Platform::Kit::Camera* camera, bool updateMatrices) = 0;
    // Red, green, blue and alpha of the layer's cloud colour, each 0..1.
    virtual void GetCloudColor(float color[4], int32_t layer) = 0;
    virtual float GetCloudCover(int32_t layer) = 0;
    virtual float GetCloudSpeed(int32_t layer) = 0;
    virtual float GetCloudTilingFactor(int32_t layer) = 0;
};

// The layer's value name: "CloudCover" and 1 give "CloudCover1"; layers
// other than 1 and 2 read the names of layer 0.
std::string CloudValueName(const char* name, int32_t layer);
// A packed colour (red in bits 0-7 .. alpha in bits 24-31) as four floats.
void UnpackCloudColor(uint32_t packed, float color[4]);

// A dome of 41 rings of 81 vertices (3,321) and 6,480 triangles: ring i at
// theta = i pi / 80, segment j at phi = j pi / 40, position (sin phi r,
// cos phi r, (cos theta R - base) height) with r = sin theta R.
struct SDomeMesh {
    std::vector<Platform::Kit::Vec3> Positions;
    std::vector<Platform::Kit::Vec3> Normals;
    std::vector<uint16_t> Indices;  // three a triangle
};
inline constexpr int kDomeRings = 41;
inline constexpr int kDomeSegments = 81;
SDomeMesh BuildDomeMesh(float radius, float base, float heightScale);

// Where the sun stands for the sky, seen from the camera, for the sun
// light's direction L: normalise(-L.x, -L.y, -0.4 L.z).
Platform::Kit::Vec3 SunSkyDirection(const Platform::Kit::Vec3& light);

class CSkyDome final : public ISkyDome {
public:
    // Resolves both effects, reads the textures "clouds2" and "Sun" and
    // builds both domes; what fails is left out and skipped when drawing.
    explicit CSkyDome(TwRw::IEffects* effects);
    ~CSkyDome() override;
    CSkyDome(const CSkyDome&) = delete;
    CSkyDome& operator=(const CSkyDome&) = delete;

    void Release() override { delete this; }
    void RenderSky(Platform::Kit::Camera* camera, bool updateMatrices) override;
    void GetCloudColor(float color[4], int32_t layer) override;
    float GetCloudCover(int32_t layer) override;
    float GetCloudSpeed(int32_t layer) override;
    float GetCloudTilingFactor(int32_t layer) override;

    Platform::Kit::Clump* GetSkyClump() const { return m_Sky; }
    Platform::Kit::Clump* GetCloudClump() const { return m_Clouds; }
    Platform::Kit::Texture* GetCloudTexture() const { return m_CloudTexture; }
    Platform::Kit::Texture* GetSunTexture() const { return m_SunTexture; }

private:
    Platform::Kit::Clump* BuildDome(float radius, float base, float heightScale, const TwRw::CEffectProxyRef& effect);
    float Scalar(const char* name, int32_t layer);
    // Moves the dome to the camera and draws it.
    void DrawDome(Platform::Kit::Clump* dome, const Platform::Kit::Vec3& at);

    TwRw::IEffects* m_Effects;
    TwRw::CEffectProxyRef m_SkyEffect;
    TwRw::CEffectProxyRef m_CloudEffect;
    // The parameter handles, looked up on first use.
    TwRw::CEffectParameterHandle m_HandleSkyClouds, m_HandleSun, m_HandleSunTransform, m_HandleColor0, m_HandleCover0;
    TwRw::CEffectParameterHandle m_HandleLayerClouds, m_HandleColor[2], m_HandleCover[2], m_HandleSpeed[2],
        m_HandleTiling[2];
    Platform::Kit::Texture* m_CloudTexture = nullptr;
    Platform::Kit::Texture* m_SunTexture = nullptr;
    Platform::Kit::Clump* m_Sky = nullptr;
    Platform::Kit::Clump* m_Clouds = nullptr;
};

}  // namespace ED
