/*
 * Plugs a set of in-memory files into the kit's file-system interface. The constructor fills a
 * FileSystem with callbacks and stores the object in its user field, through which DoOpen and
 * DoExists find their way back. Calls on an open file go instead through the OpenFile that DoOpen
 * puts in the FSFile's own user field. Each open file works on a private copy of the bytes, and
 * DoClose moves a writer's copy back into m_Files.
 */
#include "Platform/Kit/Testing/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

namespace Platform::Kit::Testing {

// State of one open file, held by FSFile::user from DoOpen until DoClose deletes it. The name is
// already in Key form, so DoClose can store under it directly. The position never passes the end
// of bytes: DoSeek refuses such targets and DoWrite grows the buffer first.
struct MemoryFileSystem::OpenFile {
    MemoryFileSystem* owner;
    std::string name;
    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool write = false;
};

MemoryFileSystem::MemoryFileSystem(const char* name) : m_System{} {
    m_System.open = &DoOpen;
    m_System.close = &DoClose;
    m_System.read = &DoRead;
    m_System.write = &DoWrite;
    m_System.seek = &DoSeek;
    m_System.tell = &DoTell;
    m_System.eof = &DoEof;
    m_System.exists = &DoExists;
    m_System.flush = &DoFlush;
    m_System.error = &DoError;
    InitFileSystem(&m_System, name);
    m_System.user = this;
}

MemoryFileSystem::~MemoryFileSystem() {
    // Closing comes first, while m_Files still exists, because a writer's bytes are stored there
    // and its OpenFile is freed.
    for (FSFile& f : m_System.files) {
        if (f.state == FS_FILE_OPEN) DoClose(&f);
    }
    // The manager is changed only where it still points at this object, so a later default or
    // another system under the same name stays in place.
    if (FSManager::GetDefault() == &m_System) FSManager::SetDefault(nullptr);
    if (FSManager::Find(m_System.name) == &m_System) FSManager::Unregister(&m_System);
}

bool MemoryFileSystem::Install() {
    if (!FSManager::IsOpen() && !FSManager::Open(-1)) return false;
    return FSManager::Register(&m_System) && FSManager::SetDefault(&m_System);
}

std::string MemoryFileSystem::Key(std::string_view name) {
    std::string key(name);
    // "Data\Box.bin" and "Data/Box.bin" become the same key; letter case is kept.
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

void MemoryFileSystem::Set(std::string_view name, std::vector<uint8_t> bytes) { m_Files[Key(name)] = std::move(bytes); }

void MemoryFileSystem::Set(std::string_view name, std::string_view bytes) {
    m_Files[Key(name)] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void MemoryFileSystem::Remove(std::string_view name) { m_Files.erase(Key(name)); }

bool MemoryFileSystem::Has(std::string_view name) const { return m_Files.count(Key(name)) != 0; }

const std::vector<uint8_t>& MemoryFileSystem::Bytes(std::string_view name) const {
    // Missing names share this empty vector, so the returned reference is valid either way; Has
    // tells a missing file from an empty one.
    static const std::vector<uint8_t> none;
    const auto it = m_Files.find(Key(name));
    return it != m_Files.end() ? it->second : none;
}

int MemoryFileSystem::OpenCount() const {
    int n = 0;
    for (const FSFile& f : m_System.files) n += f.state == FS_FILE_OPEN ? 1 : 0;
    return n;
}

int MemoryFileSystem::DoOpen(FileSystem* fs, FSFile* file, const char* name, uint32_t access) {
    auto* self = static_cast<MemoryFileSystem*>(fs->user);
    const std::string key = Key(name);
    // Recorded before the lookup, so failed attempts are listed too.
    self->m_Opened.push_back(key);
    auto* open = new OpenFile{self, key, {}, 0, false};
    // A writer starts empty unless it appends to an existing file. Readers of the same name see
    // the old bytes until the writer closes.
    if ((access & (FS_ACCESS_WRITE | FS_ACCESS_CREATE | FS_ACCESS_APPEND)) != 0) {
        open->write = true;
        if ((access & FS_ACCESS_APPEND) != 0 && self->Has(key)) {
            open->bytes = self->m_Files[key];
            open->position = open->bytes.size();
        }
    } else {
        const auto it = self->m_Files.find(key);
        if (it == self->m_Files.end()) {
            delete open;
            return FS_RESULT_FAILED;
        }
        open->bytes = it->second;
    }
    file->user = open;
    file->state = FS_FILE_OPEN;
    return FS_RESULT_OK;
}

void MemoryFileSystem::DoClose(FSFile* file) {
    auto* open = static_cast<OpenFile*>(file->user);
    if (open == nullptr) return;
    if (open->write) open->owner->m_Files[open->name] = std::move(open->bytes);
    delete open;
    file->user = nullptr;
    file->state = FS_FILE_CLOSED;
}

uint32_t MemoryFileSystem::DoRead(FSFile* file, void* buffer, uint32_t bytes) {
    auto* open = static_cast<OpenFile*>(file->user);
    // Short reads are normal: with 10 bytes and position 8, a request for 4 copies 2, and the next
    // one returns 0.
    const size_t n = std::min<size_t>(bytes, open->bytes.size() - std::min(open->position, open->bytes.size()));
    if (n > 0) std::memcpy(buffer, open->bytes.data() + open->position, n);
    open->position += n;
    return static_cast<uint32_t>(n);
}

uint32_t MemoryFileSystem::DoWrite(FSFile* file, const void* buffer, uint32_t bytes) {
    auto* open = static_cast<OpenFile*>(file->user);
    if (!open->write) return 0;
    // Existing bytes are overwritten in place and only the excess grows the file: 10 bytes,
    // position 8 and a write of 4 give 12.
    if (open->bytes.size() < open->position + bytes) open->bytes.resize(open->position + bytes);
    std::memcpy(open->bytes.data() + open->position, buffer, bytes);
    open->position += bytes;
    return bytes;
}

bool MemoryFileSystem::DoSeek(FSFile* file, int32_t offset, int origin) {
    auto* open = static_cast<OpenFile*>(file->user);
    // An origin other than begin or current counts from the end. In a 10-byte file, -4 from the
    // end gives 6, while +1 fails and leaves the position alone.
    const int64_t base = origin == FS_SEEK_BEGIN ? 0
                         : origin == FS_SEEK_CURRENT ? static_cast<int64_t>(open->position)
                                                     : static_cast<int64_t>(open->bytes.size());
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(open->bytes.size())) return false;
    open->position = static_cast<size_t>(target);
    return true;
}

uint32_t MemoryFileSystem::DoTell(FSFile* file) {
    return static_cast<uint32_t>(static_cast<OpenFile*>(file->user)->position);
}

bool MemoryFileSystem::DoEof(FSFile* file) {
    auto* open = static_cast<OpenFile*>(file->user);
    return open->position >= open->bytes.size();
}

bool MemoryFileSystem::DoExists(FileSystem* fs, const char* name) {
    return static_cast<MemoryFileSystem*>(fs->user)->Has(name);
}

bool MemoryFileSystem::DoFlush(FSFile*) { return true; }
int MemoryFileSystem::DoError(FSFile*) { return 0; }

}  // namespace Platform::Kit::Testing
