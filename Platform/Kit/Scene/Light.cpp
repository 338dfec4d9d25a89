/*
 * Creates and deletes lights and links them to frames through Object; a light still in a world is
 * taken out of it as it is deleted.
 */
#include "Platform/Kit/Scene/Light.h"

#include "Platform/Kit/Scene/World.h"

namespace Platform::Kit {

Light* Light::Create(int type) { return new Light(type); }

Light::~Light() {
    if (m_World != nullptr) m_World->RemoveLight(this);
}

bool Light::Destroy(Light* light) {
    if (light == nullptr) return false;
    delete light;
    return true;
}

Light* Light::SetColor(const RGBAReal& colour) {
    m_Colour = colour;
    return this;
}

Light* Light::SetFrame(Frame* frame) {
    AttachFrame(frame);
    return this;
}

}  // namespace Platform::Kit
