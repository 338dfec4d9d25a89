// Feeds arbitrary bytes as a hive file of the file registry store, reads
// values from it and sets one.  Bad input must never crash, hang or allocate
// beyond the size of the file; and the rewrite must keep the file's lines:
// every line of the input stays, but the one line of the value set, which
// changes in place or is added in one place; the value reads back as set.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TwLib/System/FileRegistryStore.h"
#include "FuzzSupport.h"

namespace {

using namespace std::string_literals;

constexpr const char* kFuzzKey = "Software\\Varnel\\Kelmarsh\\Development";

std::string g_Folder;

// A folder of this run for the hive files (in memory where there is one:
// every write is synced).
const std::string& HiveFolder() {
    if (g_Folder.empty()) {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/tw-hive-XXXXXX" : "/tmp/tw-hive-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) abort();
        g_Folder = pattern;
    }
    return g_Folder;
}

// Removes the folder and its files (the fuzzer may end without running
// exit handlers).
void RemoveHiveFolder() {
    if (g_Folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_Folder, ignored);
    g_Folder.clear();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

Tw::SRegistryValue Dword(uint32_t number) {
    Tw::SRegistryValue value;
    value.kind = Tw::RegistryValueDword;
    for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<uint8_t>(number >> (8 * b)));
    return value;
}

Tw::SRegistryValue Text(const char16_t* text) {
    Tw::SRegistryValue value;
    value.kind = Tw::RegistryValueString;
    for (const char16_t* p = text;; ++p) {
        value.data.push_back(static_cast<uint8_t>(*p & 0xFF));
        value.data.push_back(static_cast<uint8_t>(*p >> 8));
        if (*p == 0) break;
    }
    return value;
}

void WriteHiveSeeds(const char* folder) {
    // A hive as the store writes it, with every kind of value.
    const std::string written = HiveFolder() + "/written.reg";
    unlink(written.c_str());
    Tw::CFileRegistryStore store(written.c_str(), (HiveFolder() + "/none.reg").c_str());
    Tw::SRegistryValue blob;
    blob.kind = Tw::RegistryValueBinary;
    blob.data = {0x01, 0x02, 0xFF};
    Tw::SRegistryValue other;
    other.kind = 7;
    other.data = {'a', 0, 'b', 0, 0, 0};
    store.SetValue(Tw::RegistryHiveCurrentUser, kFuzzKey, "Language", Text(u"de"));
    store.SetValue(Tw::RegistryHiveCurrentUser, kFuzzKey, "DevelopmentMachine", Dword(1));
    store.SetValue(Tw::RegistryHiveCurrentUser, kFuzzKey, "Blob", blob);
    store.SetValue(Tw::RegistryHiveCurrentUser, "Software\\Varnel\\Kelmarsh\\Editor", "Multi", other);
    store.SetValue(Tw::RegistryHiveCurrentUser, "Software\\Varnel\\Kelmarsh\\Editor", "Quoted", Text(u"a \"b\" \\ c"));
    TwFuzz::WriteSeed(folder, "written.reg", TwFuzz::ReadDiskFile(written));
    // One edited by hand: comments, CR LF, lines in no known form, a key and
    // a name holding NUL bytes, a key given twice.
    TwFuzz::WriteSeed(folder, "edited.reg",
                      "; written by hand\r\n[Software\\Varnel\\Kelmarsh\\Development]\r\n"
                                  "\"Language\"=\"fr\"\r\n\"Broken\"=nonsense\r\na line in no known form\r\n\r\n[]\n"
                                  "\"UnderNoKey\"=dword:00000002\n[Software\0Hidden]\n\"Kept\"=dword:00000001\n"
                                  "[Other]\n\"Na\0me\"=dword:00000003\n[software\\varnel\\kelmarsh\\development]\n"
                                  "\"LATER\"=hex(2):41,00,00,00\n\"Language\"=\"it\""s);
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes the seeds and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        WriteHiveSeeds(folder);
        RemoveHiveFolder();
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = HiveFolder() + "/CurrentUser.reg";
    const std::string machine = HiveFolder() + "/LocalMachine.reg";
    TwFuzz::WriteSeed(HiveFolder().c_str(), "CurrentUser.reg", input);
    Tw::CFileRegistryStore store(path.c_str(), machine.c_str());

    Tw::SRegistryValue value;
    for (const char* name : {"Language", "DevelopmentMachine", "Blob", "LATER", ""}) {
        store.QueryValue(Tw::RegistryHiveCurrentUser, kFuzzKey, name, value);
    }
    store.KeyExists(Tw::RegistryHiveCurrentUser, "Software");
    const bool existed = store.QueryValue(Tw::RegistryHiveCurrentUser, kFuzzKey, "Language", value);

    // Sets one value; the rewrite may change that value's line or add lines,
    // nothing else.
    const Tw::SRegistryValue set = Dword(0x2A);
    if (!store.SetValue(Tw::RegistryHiveCurrentUser, kFuzzKey, "Language", set)) abort();
    const std::string rewritten = TwFuzz::ReadDiskFile(path);
    const std::vector<std::string> before = Lines(input);
    const std::vector<std::string> after = Lines(rewritten);
    if (existed) {
        // In place: the same lines but one.
        if (after.size() != before.size()) abort();
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i] ? 1 : 0;
        if (changed > 1) abort();
    } else {
        // Added in one place: behind the key's last line, or a new key at the end.
        if (after.size() <= before.size()) abort();
        const size_t added = after.size() - before.size();
        size_t i = 0;
        while (i < before.size() && before[i] == after[i]) ++i;
        for (; i < before.size(); ++i) {
            if (before[i] != after[i + added]) abort();
        }
    }
    Tw::SRegistryValue read;
    if (!store.QueryValue(Tw::RegistryHiveCurrentUser, kFuzzKey, "language", read) || read.kind != set.kind ||
        read.data != set.data) {
        abort();
    }
    RemoveHiveFolder();
    return 0;
}
