/*
 * Reads effect text through the virtual file system, for the manager's loads and for the
 * compiler's #include lookups. Open first checks the name with IsNameInsideFolder, then copies
 * what ReadEffectFile returned into a new[] buffer that must come back through Close.
 */
#include "TwRwExt/Effects/IncludeManager.h"

#include <cstring>
#include <string_view>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Streams/MemoryStream.h"

namespace TwRw {

bool ReadEffectFile(const std::string& path, std::string* contents) {
    contents->clear();
    try {
        Tw::CMemoryStream stream;
        if (!Tw::GetFileSystemMgr()->ReadWholeFile(stream, Tw::CStr(path.c_str()), kEffectFileOpenFlags)) return false;
        // The length is passed, so zero bytes survive; an empty file gives true with an empty
        // string, which LoadEffect turns away itself.
        contents->assign(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        return true;
    } catch (const Tw::CException&) {
        return false;
    }
}

bool IsNameInsideFolder(const char* name, bool allowFolders) {
    if (name == nullptr || *name == '\0') return false;
    const std::string_view text(name);
    if (text.front() == '\\' || text.front() == '/' || text.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    // The <= lets a trailing separator yield one last empty part, which passes. "lib\..\x" is
    // refused at its second part; "a..b" passes, since only a whole part is compared.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = text.size();
        else if (!allowFolders) return false;
        const std::string_view part = text.substr(start, end - start);
        if (part == ".." || part == ".") return false;
        start = end + 1;
    }
    return true;
}

Platform::Result CIncludeManager::Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) {
    if (name == nullptr || data == nullptr || bytes == nullptr) return Platform::E_INVALIDARG;
    *data = nullptr;
    *bytes = 0;
    if (!IsNameInsideFolder(name, true)) return Platform::E_FAIL;
    std::string contents;
    if (!ReadEffectFile(std::string(m_Folder.c_str()) + name, &contents)) return Platform::E_FAIL;
    // One byte more than *bytes reports holds the terminator, so an empty file still gets a
    // buffer.
    char* buffer = new char[contents.size() + 1];
    std::memcpy(buffer, contents.data(), contents.size());
    buffer[contents.size()] = '\0';
    *data = buffer;
    *bytes = static_cast<uint32_t>(contents.size());
    return Platform::S_OK;
}

Platform::Result CIncludeManager::Close(const void* data) {
    if (data == nullptr) return Platform::E_INVALIDARG;
    delete[] static_cast<const char*>(data);
    return Platform::S_OK;
}

}  // namespace TwRw
