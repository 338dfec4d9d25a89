#pragma once
// The entity tools' previews in the display: each previewed entity but a
// tree becomes a group of the display's entity preview (its model in the
// scene, tinted red where it may not stand, a wall segment stretched and
// bent over the ground between its ends, and for a building the build aid
// on the ground: its area and approach point, and the squares others take
// while the place is not valid); a tree becomes one of the display's tree
// previews.  The groups are made again only when the previewed types
// change; every call moves and tints them.  Without the display's preview
// (no display, its effects missing, or trees without the display's trees)
// nothing is shown and the tools draw their model preview instead.

#include <vector>

#include "MapEditor/Tools/EntityToolHost.h"

// True when the display shows the previews.
bool ShowEntityPreviewsInDisplay(const std::vector<SEntityToolPreview>& previews);
void ClearEntityPreviewsInDisplay();
