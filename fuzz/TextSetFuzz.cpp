// Feeds arbitrary bytes as a localised text file ("root" holding "item"
// blocks with an "id" and a "string") into a text set, then looks texts up
// and merges the file into a second set.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Text/TextSet.h"
#include "FuzzSupport.h"

namespace {

TwFuzz::CFuzzFileSystem* g_TextInput = nullptr;
constexpr const char* kTextFuzzFile = "text\\en\\fuzz\\fuzz.xml";

std::string TextSeed(const char* const (&items)[6]) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n";
    for (size_t i = 0; i + 1 < 6; i += 2) {
        xml += std::string("  <item id=\"") + items[i] + "\">\r\n    <string>" + items[i + 1] + "</string>\r\n  </item>\r\n";
    }
    return xml + "</root>\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        const char* const plain[6] = {"Knight", "Knight", "Archer", "Archer &#x26; bow", "", "no id"};
        const char* const wide[6] = {"Title", "Gr\303\274\303\237e!", "Empty", "", "Title", "twice"};
        TwFuzz::WriteSeed(folder, "text-0", TextSeed(plain));
        TwFuzz::WriteSeed(folder, "text-1", TextSeed(wide));
        exit(0);
    }
    Tw::GetFileSystemMgr()->UnmountAll();
    auto input = std::make_unique<TwFuzz::CFuzzFileSystem>();
    g_TextInput = input.get();
    Tw::GetFileSystemMgr()->Mount(std::move(input), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    g_TextInput->Set(kTextFuzzFile, std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        Tw::CTextSet set;
        set.Load("en", nullptr, kTextFuzzFile);
        volatile size_t sink = set.GetTextByName("knight").size() + set.GetText(1).size() + set.GetText(0xFFFFFFFFu).size();
        (void)sink;
        set.CopyText("title", "knight");
        Tw::CTextSet other;
        other.MergeFile(kTextFuzzFile);
        set.Merge(other);
    } catch (const Tw::CException&) {
    }
    return 0;
}
