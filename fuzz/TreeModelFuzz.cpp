// Feeds arbitrary bytes to the tree kit as a tree model file, and what
// loads to the kit's tree object and its geometry calls.  Bad input must be
// refused with a message, never crash, hang or take memory beyond the
// file's size; what reads must write back to the same bytes and give
// geometry whose every index lies inside its vertices.  Seeds: the sample
// data's oak and pine.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Platform/Trees/SpeedTreeRT.h"
#include "Platform/Trees/TreeModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    for (const char* name : {"oak_tree.spt", "pine_tree.spt"}) {
        TwFuzz::WriteSeed(folder, name,
                          TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "graphics" / "models" / "trees" / name));
    }
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Platform::Trees::STreeModel model;
    std::string error;
    if (!Platform::Trees::ReadTreeModel(data, size, model, error)) {
        if (error.empty()) abort();
        return 0;
    }
    const std::vector<uint8_t> again = Platform::Trees::WriteTreeModel(model);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) abort();
    Platform::Trees::CSpeedTreeRT tree;
    if (!tree.LoadTree(data, size) || !tree.Compute(nullptr, 1, true)) abort();
    for (int32_t level = -1; level < 3; ++level) {
        Platform::Trees::STreeGeometry g;
        tree.GetGeometry(g, Platform::Trees::kTreeAllGeometry, level, level, level);
        for (const Platform::Trees::STreeIndexedGeometry* part : {&g.Branches, &g.Fronds}) {
            for (uint32_t s = 0; s < part->StripCount; ++s) {
                for (uint16_t index : part->Strips[s]) {
                    if (index >= part->VertexCount) abort();
                }
            }
        }
    }
    return 0;
}
