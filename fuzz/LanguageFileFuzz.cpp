// Feeds arbitrary bytes as the language file ("kmlng.ini", written to a
// data folder of the run's own and read from the disk as the start-up reads
// it) and, behind a NUL byte when there is one, as the language archive's
// options ("config\language.xml").  Bad input must end in Tw::CException, never in a
// crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "FuzzSupport.h"

namespace {
std::string g_LanguageFilePath;  // the disk path of the level's language file
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) {
        Tw::SetDataLevel(0);
        Tw::CStr relative = Tw::GetLanguageFilePath(0);
        relative.ReplaceChar('\\', '/');
        g_LanguageFilePath = TwFuzz::WriteTempFile(relative.c_str(), "");
        return 0;
    }
    const std::string options = TwFuzz::ReadDiskFile(TwFuzz::SampleDataFolder() / "base" / "twa" / "kmlng.ini");
    const std::string languageXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n <VideoSubtitles>true</VideoSubtitles>\r\n"
        " <UseArialUnicode>false</UseArialUnicode>\r\n <NoTwaFiles>true</NoTwaFiles>\r\n</root>\r\n";
    TwFuzz::WriteSeed(folder, "language-0", options);
    TwFuzz::WriteSeed(folder, "language-1", options + std::string(1, '\0') + languageXml);
    TwFuzz::WriteSeed(folder, "language-2", "");
    TwFuzz::WriteSeed(folder, "language-3", "\xFF\xFE[\0K\0]\0\r\0\n\0L\0a\0n\0g\0u\0a\0g\0e\0=\0d\0e\0");
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view file = input.substr(0, nul);
    TwFuzz::ReplaceDiskFile(g_LanguageFilePath, file);
    try {
        // The file is read from the data folder, the working folder, only
        // while it is read.
        const TwFuzz::CScopedWorkingFolder inData(TwFuzz::TempFolder());
        const Tw::SLanguageCode code = Tw::ReadLanguageFile();
        volatile char sink = code.c_str()[0];
        (void)sink;
    } catch (const Tw::CException&) {
    }
    if (nul == std::string_view::npos) return 0;
    try {
        Tw::CMemoryStream stream;
        stream.Write(data + nul + 1, static_cast<uint32_t>(size - nul - 1));
        stream.SetPosition(0);
        stream.SetName("config\\language.xml");
        Tw::CLanguageOptions options;
        Tw::LoadObjectFromStream(&options, stream, "root");
    } catch (const Tw::CException&) {
    }
    return 0;
}
