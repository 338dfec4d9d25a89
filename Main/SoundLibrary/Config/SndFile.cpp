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
    if (!text) return text;
    // The text comes back followed by zeros.  The XML parser steps over a
    // UTF-8 lead byte by the length it announces, so a lead byte among the
    // last bytes of a file would carry it past a single terminating zero;
    // kTextPadding zeros stop it whatever the step.
    auto padded = std::make_shared<std::vector<uint8_t>>();
    padded->reserve(text->size() + kTextPadding);
    padded->assign(text->begin(), text->end());
    padded->insert(padded->end(), kTextPadding, 0);
    return padded;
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
