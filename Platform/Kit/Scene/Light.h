/*
 * Holds a light's type, colour and world pointer as plain data, while the link to its frame lives
 * in the Object base.
 */
#pragma once
// Lights: kept as data (lighting is the effects' work).

#include <cstdint>

#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/Object.h"

namespace Platform::Kit {

class World;

inline constexpr int LIGHT_DIRECTIONAL = 1, LIGHT_AMBIENT = 2;

class Light final : public Object {
public:
    static Light* Create(int type);
    static bool Destroy(Light* light);
    int GetType() const { return m_Type; }
    Light* SetColor(const RGBAReal& colour);
    const RGBAReal& GetColor() const { return m_Colour; }
    Light* SetFrame(Frame* frame);
    Frame* GetFrame() const { return GetObjectFrame(); }
    World* GetWorld() const { return m_World; }
    // Only stores the pointer. The destructor calls RemoveLight through it, so it must be null or
    // a live world by then.
    void SetWorld(World* world) { m_World = world; }

private:
    explicit Light(int type) : Object(ObjectType::Light), m_Type(type) {}
    ~Light();
    int m_Type;
    RGBAReal m_Colour{1, 1, 1, 1};
    World* m_World = nullptr;
};

}  // namespace Platform::Kit
