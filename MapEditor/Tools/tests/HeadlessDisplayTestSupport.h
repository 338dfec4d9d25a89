#pragma once
// The editor's real display over the build's sample data, on the GL engine
// without a window (llvmpipe), as the editor's start-up makes it: the
// map's entities shown through the entity display, the resource manager
// loading through the same models, the tools' model IDs; attached to a
// game logic.  Tests of what the display shows or holds use it.

#include <memory>
#include <vector>

namespace ED {
class CDisplay;
class CEntityDisplaySetup;
}  // namespace ED
namespace EGL {
class CGameLogic;
}
namespace Platform::Kit {
class Atomic;
}

namespace MapWorldTest {

class CHeadlessDisplay {
public:
    CHeadlessDisplay();
    ~CHeadlessDisplay();
    CHeadlessDisplay(const CHeadlessDisplay&) = delete;
    CHeadlessDisplay& operator=(const CHeadlessDisplay&) = delete;

    // The engine, the display and its entity display made and attached to
    // the logic; a fatal failure when GL or the engine does not start.
    void Start(EGL::CGameLogic& logic);
    ED::CDisplay& Display();
    ED::CEntityDisplaySetup& Entities();
    // One frame of the display, as the editor's loop runs it (the tools'
    // selection handed to the display first), its main camera straight
    // above the world point, 3000 up, looking down; the clumps the frame
    // drew.
    std::vector<void*> FrameOver(float x, float y, float z);

private:
    struct SParts;
    float m_Time = 0.0f;
    std::unique_ptr<SParts> m_Parts;
};

// The name of the display's preview effect the atomic draws with
// ("Placement", "WallPlacement"), else "".
const char* PreviewEffectName(Platform::Kit::Atomic* atomic);

}  // namespace MapWorldTest
