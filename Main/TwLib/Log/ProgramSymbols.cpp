#include "TwLib/Log/ProgramSymbols.h"

#include <atomic>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tw {
namespace {

// A symbol table larger than this is not loaded.
constexpr uint64_t kMaxTableBytes = 256ull << 20;

// The symbol and string tables, mapped from the program file for the rest
// of the process (the running program's file cannot be written to), so
// loading touches none of their pages: they are read when a symbol is looked
// up.  Copies when they cannot be mapped.
struct SProgramSymbols {
    const ElfW(Sym)* symbols = nullptr;
    uint64_t count = 0;
    const char* names = nullptr;
    uint64_t namesSize = 0;
    uintptr_t bias = 0;
    std::vector<ElfW(Sym)> copiedSymbols;
    std::vector<char> copiedNames;
};

// Maps a byte range of a file read-only for good; null on failure.
const void* MapForever(int fd, uint64_t offset, uint64_t size) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t start = offset - offset % page;
    void* mapped = ::mmap(nullptr, size + (offset - start), PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (mapped == MAP_FAILED) return nullptr;
    return static_cast<const char*>(mapped) + (offset - start);
}

SProgramSymbols* g_Symbols = nullptr;
std::atomic<bool> g_Loaded{false};

bool ReadAt(int fd, void* buffer, uint64_t size, uint64_t offset) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n <= 0) return false;
        out += n;
        size -= static_cast<uint64_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

int FindProgramBias(struct dl_phdr_info* info, size_t, void* data) {
    *static_cast<uintptr_t*>(data) = info->dlpi_addr;
    return 1;  // the first entry is the program
}

SProgramSymbols* Load() {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct SCloser {
        int fd;
        ~SCloser() { ::close(fd); }
    } closer{fd};

    ElfW(Ehdr) header;
    if (!ReadAt(fd, &header, sizeof header, 0)) return nullptr;
    if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 ||
        header.e_ident[EI_MAG2] != ELFMAG2 || header.e_ident[EI_MAG3] != ELFMAG3 ||
        header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0) {
        return nullptr;
    }
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    if (!ReadAt(fd, sections.data(), sizeof(ElfW(Shdr)) * sections.size(), header.e_shoff)) return nullptr;

    const ElfW(Shdr)* table = nullptr;
    for (const ElfW(Shdr)& s : sections) {
        if (s.sh_type == SHT_SYMTAB) table = &s;
    }
    if (table == nullptr || table->sh_link >= sections.size() || table->sh_entsize != sizeof(ElfW(Sym))) {
        return nullptr;
    }
    const ElfW(Shdr)& strings = sections[table->sh_link];
    if (table->sh_size > kMaxTableBytes || strings.sh_size > kMaxTableBytes || strings.sh_size >= 0xFFFFFFFFu) {
        return nullptr;
    }

    auto* result = new SProgramSymbols;
    dl_iterate_phdr(FindProgramBias, &result->bias);
    result->count = table->sh_size / sizeof(ElfW(Sym));
    result->namesSize = strings.sh_size;

    // Only bytes inside the file are mapped (a mapped page past its end
    // faults when it is read), and only a string table that ends in a NUL,
    // so every name in it ends; anything else goes the reading way.
    struct stat fileInfo;
    const uint64_t fileSize = ::fstat(fd, &fileInfo) == 0 ? static_cast<uint64_t>(fileInfo.st_size) : 0;
    const auto inFile = [fileSize](uint64_t offset, uint64_t size) {
        return size > 0 && offset <= fileSize && size <= fileSize - offset;
    };
    char last = 1;
    if (inFile(strings.sh_offset, strings.sh_size) &&
        ReadAt(fd, &last, 1, strings.sh_offset + strings.sh_size - 1) && last == '\0') {
        result->names = static_cast<const char*>(MapForever(fd, strings.sh_offset, strings.sh_size));
    }
    if (result->names == nullptr) {
        result->copiedNames.resize(strings.sh_size + 1);
        if (!ReadAt(fd, result->copiedNames.data(), strings.sh_size, strings.sh_offset)) {
            delete result;
            return nullptr;
        }
        result->copiedNames.back() = '\0';
        result->names = result->copiedNames.data();
    }
    const uint64_t tableBytes = result->count * sizeof(ElfW(Sym));
    if (inFile(table->sh_offset, tableBytes)) {
        result->symbols = static_cast<const ElfW(Sym)*>(MapForever(fd, table->sh_offset, tableBytes));
    }
    if (result->symbols == nullptr) {
        result->copiedSymbols.resize(static_cast<size_t>(result->count));
        if (!ReadAt(fd, result->copiedSymbols.data(), tableBytes, table->sh_offset)) {
            delete result;
            return nullptr;
        }
        result->symbols = result->copiedSymbols.data();
    }
    return result;
}

}  // namespace

bool LoadProgramSymbols() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        g_Symbols = Load();
        g_Loaded.store(true, std::memory_order_release);
    });
    return g_Symbols != nullptr;
}

bool FindProgramSymbol(uintptr_t address, const char*& name, uintptr_t& start) {
    if (!g_Loaded.load(std::memory_order_acquire) || g_Symbols == nullptr) return false;
    const SProgramSymbols& table = *g_Symbols;
    // The function symbol starting last at or before the address (the first
    // of those starting there).
    const ElfW(Sym)* found = nullptr;
    uintptr_t foundStart = 0;
    for (uint64_t i = 0; i < table.count; ++i) {
        const ElfW(Sym)& e = table.symbols[i];
        if (ELF64_ST_TYPE(e.st_info) != STT_FUNC || e.st_value == 0 || e.st_name >= table.namesSize) continue;
        const uintptr_t symbolStart = table.bias + e.st_value;
        if (symbolStart <= address && (found == nullptr || symbolStart > foundStart)) {
            found = &e;
            foundStart = symbolStart;
        }
    }
    if (found == nullptr) return false;
    if (address >= foundStart + (found->st_size != 0 ? found->st_size : 1)) return false;
    name = table.names + found->st_name;
    start = foundStart;
    return true;
}

}  // namespace Tw
