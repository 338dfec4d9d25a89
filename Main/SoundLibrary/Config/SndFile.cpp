#include "SoundLibrary/Config/SndFile.h"

CSndFile::SEntries& CSndFile::Table() {
    static SEntries table;
    return table;
}

bool CSndFile::FileExists(const char* path) { return Table().fileExists.IsBound() && Table().fileExists(path); }

SndBuffer CSndFile::LoadFile(const char* path) {
    return Table().loadFile.IsBound() ? Table().loadFile(path) : nullptr;
}

SndBuffer CSndFile::LoadTextFile(const char* path) {
    if (!Table().loadTextFile.IsBound()) return nullptr;
    SndBuffer text = Table().loadTextFile(path);
    if (text && (text->empty() || text->back() != 0)) {
        auto terminated = std::make_shared<std::vector<uint8_t>>(*text);
        terminated->push_back(0);
        return terminated;
    }
    return text;
}

bool CSndFile::OpenStream(const char* path, SndFileHandle& handle, int64_t& size) {
    handle = kSndNoFile;
    size = 0;
    if (!Table().openStream.IsBound()) return false;
    Table().openStream(path, handle, size);
    return handle != kSndNoFile && handle >= 0;
}

void CSndFile::CloseStream(SndFileHandle handle) {
    if (handle != kSndNoFile && Table().closeStream.IsBound()) Table().closeStream(handle);
}
