#include "TwLib/Log/ProgramSymbols.h"

#include <algorithm>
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

struct SSymbol {
    uintptr_t start;
    uint32_t size;  // (no function comes near 4 GiB)
    uint32_t nameOffset;
};

struct SProgramSymbols {
    std::vector<SSymbol> symbols;  // sorted by start
    // The string table: mapped from the program file (pages are only read
    // when a name is looked up), or a copy when it cannot be mapped.
    const char* names = nullptr;
    std::vector<char> copiedNames;
};

// Maps a byte range of a file read-only for the rest of the process (the
// running program's file cannot be written to); null on failure.
const char* MapForever(int fd, uint64_t offset, uint64_t size) {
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

    uintptr_t bias = 0;
    dl_iterate_phdr(FindProgramBias, &bias);

    // Only bytes inside the file are mapped (a mapped page past its end
    // faults when it is read); anything else goes the reading way, which
    // refuses it.
    struct stat fileInfo;
    const uint64_t fileSize = ::fstat(fd, &fileInfo) == 0 ? static_cast<uint64_t>(fileInfo.st_size) : 0;
    const auto inFile = [fileSize](uint64_t offset, uint64_t size) {
        return offset <= fileSize && size <= fileSize - offset;
    };

    auto* result = new SProgramSymbols;
    // The table ends in a NUL when it was written as it should be; then
    // every name in it ends, and it is mapped rather than copied.
    char last = 1;
    if (strings.sh_size > 0 && inFile(strings.sh_offset, strings.sh_size) &&
        ReadAt(fd, &last, 1, strings.sh_offset + strings.sh_size - 1) && last == '\0') {
        result->names = MapForever(fd, strings.sh_offset, strings.sh_size);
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
    // The symbols: the table mapped while it is read, or read a slice at a
    // time when it cannot be mapped.
    const uint64_t count = table->sh_size / sizeof(ElfW(Sym));
    result->symbols.reserve(static_cast<size_t>(count));
    const auto take = [&](const ElfW(Sym)* entries, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i) {
            const ElfW(Sym)& e = entries[i];
            if (ELF64_ST_TYPE(e.st_info) != STT_FUNC || e.st_value == 0 || e.st_name >= strings.sh_size) continue;
            const uint32_t size = e.st_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(e.st_size);
            result->symbols.push_back({bias + e.st_value, size, static_cast<uint32_t>(e.st_name)});
        }
    };
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t mapStart = table->sh_offset - table->sh_offset % page;
    const uint64_t mapLength = table->sh_offset - mapStart + count * sizeof(ElfW(Sym));
    void* mapped = MAP_FAILED;
    if (count > 0 && inFile(table->sh_offset, count * sizeof(ElfW(Sym)))) {
        mapped = ::mmap(nullptr, mapLength, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(mapStart));
    }
    if (mapped != MAP_FAILED) {
        take(reinterpret_cast<const ElfW(Sym)*>(static_cast<const char*>(mapped) + (table->sh_offset - mapStart)),
             count);
        ::munmap(mapped, mapLength);
    } else {
        std::vector<ElfW(Sym)> entries(std::min<uint64_t>(count, 4096));
        for (uint64_t done = 0; done < count;) {
            const uint64_t slice = std::min<uint64_t>(count - done, entries.size());
            if (!ReadAt(fd, entries.data(), slice * sizeof(ElfW(Sym)), table->sh_offset + done * sizeof(ElfW(Sym)))) {
                delete result;
                return nullptr;
            }
            take(entries.data(), slice);
            done += slice;
        }
    }
    std::sort(result->symbols.begin(), result->symbols.end(),
              [](const SSymbol& a, const SSymbol& b) { return a.start < b.start; });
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
    const std::vector<SSymbol>& symbols = g_Symbols->symbols;
    // The last symbol starting at or before the address.
    size_t low = 0;
    size_t high = symbols.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (symbols[mid].start <= address) low = mid + 1;
        else high = mid;
    }
    if (low == 0) return false;
    const SSymbol& s = symbols[low - 1];
    if (address >= s.start + (s.size != 0 ? s.size : 1)) return false;
    name = g_Symbols->names + s.nameOffset;
    start = s.start;
    return true;
}

}  // namespace Tw
