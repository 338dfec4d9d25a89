#pragma once
// The clutter types' names for the clutter tool: the types of
// "Config\Clutter.xml" and, when it exists, "Config\ClutterEx.xml" (a
// "root" block with the collection "ClutterVector" of "Clutter" elements,
// each named by its attribute "id", with an optional "value"), registered
// in the clutter types' ID manager.  The display's look of each type is
// not read here.

#include <cstdint>

namespace Tw {
class IFileSystem;
}

// The number of types the files name; 0 without the ID manager or files.
// Broken files throw Tw::CException (naming the file).
uint32_t LoadClutterTypeNames(Tw::IFileSystem& files);
