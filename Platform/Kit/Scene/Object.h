#pragma once
// What a frame carries: atomics, cameras and lights.  An object follows its
// frame; destroying the frame leaves the object without one.

#include <cstdint>

namespace Platform::Kit {

class Frame;

enum class ObjectType : uint8_t { Atomic = 1, Light = 3, Camera = 4 };

class Object {
public:
    ObjectType GetObjectType() const { return m_Type; }
    Frame* GetObjectFrame() const { return m_Frame; }

protected:
    explicit Object(ObjectType type) : m_Type(type) {}
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Moves the object to `frame` (null: none).
    void AttachFrame(Frame* frame);
    // Called when the frame is destroyed under the object.
    virtual void FrameDestroyed() {}

private:
    friend class Frame;
    ObjectType m_Type;
    Frame* m_Frame = nullptr;
};

}  // namespace Platform::Kit
