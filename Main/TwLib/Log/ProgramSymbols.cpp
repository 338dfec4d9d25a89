#include "TwLib/Log/ProgramSymbols.h"

#include <algorithm>
#include <atomic>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace Tw {
namespace {

// A symbol table larger than this is not loaded.
constexpr uint64_t kMaxTableBytes = 256ull << 20;

struct SSymbol {
    uintptr_t start;
    uintptr_t size;
    uint32_t nameOffset;
};

struct SProgramSymbols {
    std::vector<SSymbol> symbols;  // sorted by start
    std::vector<char> names;
};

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

    auto* result = new SProgramSymbols;
    result->names.resize(strings.sh_size + 1);
    std::vector<ElfW(Sym)> entries(table->sh_size / sizeof(ElfW(Sym)));
    if (!ReadAt(fd, result->names.data(), strings.sh_size, strings.sh_offset) ||
        !ReadAt(fd, entries.data(), entries.size() * sizeof(ElfW(Sym)), table->sh_offset)) {
        delete result;
        return nullptr;
    }
    result->names.back() = '\0';
    for (const ElfW(Sym)& e : entries) {
        if (ELF64_ST_TYPE(e.st_info) != STT_FUNC || e.st_value == 0 || e.st_name >= strings.sh_size) continue;
        result->symbols.push_back({bias + e.st_value, e.st_size, e.st_name});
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
    name = g_Symbols->names.data() + s.nameOffset;
    start = s.start;
    return true;
}

}  // namespace Tw
