#pragma once
// CTool_GetDistance: tool 10 ("GetDistance"), which measures the distance
// between two points of the map: the first left click (on its release)
// sets the start, the second the end; the distance is shown in a message
// box and put on the clipboard.  With the grid alignment on, the points
// snap to square corners and the clipboard also gets a blocking-area
// fragment for an entity type file, a rectangle of the measured span
// centred on the origin.

#include <string>

#include "EGameLogic/Core/2DVector.h"
#include "MapEditor/Tools/Tool.h"

class CTool_GetDistance final : public ITool {
public:
    CTool_GetDistance();

    void Activate() override;
    void Deactivate() override;
    void Render() override;
    bool HandleInput(const Tw::CInputEvent& event) override;

    bool IsStartPlaced() const { return m_StartPlaced; }
    const EGL::C2DVector& GetStart() const { return m_Start; }
    const EGL::C2DVector& GetEnd() const { return m_End; }

    // The clipboard's text of a measurement; with `aligned` the points lie
    // on square corners and the blocking-area fragment follows.
    static std::u16string FormatMeasurement(const EGL::C2DVector& start, const EGL::C2DVector& end, bool aligned);

private:
    bool m_StartPlaced = false;
    EGL::C2DVector m_Start;
    EGL::C2DVector m_End;
};
