#pragma once
// ED::CCommandAcknowledgments: short-lived markers on the ground where a
// command was given.  Each shows the command-acknowledgement model in the
// given colour for the display props' duration and then goes, oldest
// first.

#include <cstdint>
#include <deque>
#include <functional>

namespace Platform::Kit {
class Clump;
class World;
}  // namespace Platform::Kit

namespace ED {

inline constexpr uint32_t kCommandAcknowledgmentsInterfaceID = 0xBDEA6D37u;

class ICommandAcknowledgments {
public:
    virtual uint32_t GetInterfaceID() const { return kCommandAcknowledgmentsInterfaceID; }
    virtual ~ICommandAcknowledgments() = default;
    virtual void Delete() { delete this; }
    // colour: red, green, blue, alpha.
    virtual void Add(float x, float y, const uint8_t colour[4]) = 0;
    virtual void Update(float time) = 0;
};

struct SAcknowledgmentSettings {
    uint32_t Model = 0;  // the display props' CommandAcknowledgementModel; 0: none
    float Duration = 2.0f;
    // A new instance of a model (null: none), the surface height and the
    // world the markers join.
    std::function<Platform::Kit::Clump*(uint32_t model)> Instantiate;
    std::function<float(float x, float y)> SurfaceHeight;
    std::function<Platform::Kit::World*()> World;
};

class CCommandAcknowledgments final : public ICommandAcknowledgments {
public:
    explicit CCommandAcknowledgments(SAcknowledgmentSettings settings) : m_Settings(std::move(settings)) {}
    // Destroys every marker left.
    ~CCommandAcknowledgments() override;
    CCommandAcknowledgments(const CCommandAcknowledgments&) = delete;
    CCommandAcknowledgments& operator=(const CCommandAcknowledgments&) = delete;

    // Nothing without a model; the marker stands on the surface, made at
    // the time of the last update.
    void Add(float x, float y, const uint8_t colour[4]) override;
    // Removes the markers whose time is up, oldest first, stopping at the
    // first that is still young.
    void Update(float time) override;

    size_t GetCount() const { return m_Markers.size(); }
    Platform::Kit::Clump* GetMarker(size_t index) const { return m_Markers[index].Clump; }

private:
    struct SMarker {
        Platform::Kit::Clump* Clump;
        float Created;
    };
    static void Destroy(Platform::Kit::Clump* clump);

    SAcknowledgmentSettings m_Settings;
    std::deque<SMarker> m_Markers;
    float m_Time = 0.0f;
};

}  // namespace ED
