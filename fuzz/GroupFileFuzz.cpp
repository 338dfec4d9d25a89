// Feeds arbitrary bytes to the groups tool's file reader (XML or binary).
// Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory, and must add no name to the tree kinds; a tree that is
// read can be written again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "MapEditor/Tools/Groups/GroupFile.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

// With TW_FUZZ_WRITE_SEEDS set, writes the sample data's group files as
// seeds and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        const auto file = TwFuzz::SampleSharedFolder() / "mapeditor" / "groups" / "group_nordic.xml";
        TwFuzz::WriteSeed(folder, "group_nordic.xml", TwFuzz::ReadDiskFile(file));
        exit(0);
    }
    GetTreeTypeManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const uint32_t kinds = GetTreeTypeManager().GetNumberOfIDs();
    Tw::CMemoryStream input;
    input.Write(data, static_cast<uint32_t>(size));
    SGroupNode root;
    try {
        root = ReadGroupFile(input);
    } catch (const Tw::CException&) {
        if (GetTreeTypeManager().GetNumberOfIDs() != kinds) abort();
        return 0;
    }
    if (GetTreeTypeManager().GetNumberOfIDs() != kinds) abort();
    Tw::CMemoryStream written;
    WriteGroupFile(written, root);
    return 0;
}
