#pragma once
// The entity tools' previews in the display: each previewed entity becomes
// a group of the display's entity preview (its model in the scene, tinted
// red where it may not stand, and for a building the build aid on the
// ground: its area and approach point, and the squares others take while
// the place is not valid).  The groups are made again only when the
// previewed types change; every call moves and tints them.  Without the
// display's preview (no display, or its effects missing) nothing is shown
// and the tools draw their model preview instead.

#include <vector>

#include "MapEditor/Tools/EntityToolHost.h"

// True when the display shows the previews.
bool ShowEntityPreviewsInDisplay(const std::vector<SEntityToolPreview>& previews);
void ClearEntityPreviewsInDisplay();
