/*
 * Loads whole sample files, has them decoded on first use, and tells stream files from samples by
 * extension.
 */
#include "SoundLibrary/Channels/SndRes.h"

#include <cctype>

std::string SndUpper(const std::string& text) {
    std::string upper = text;
    // toupper is undefined for negative values, which a plain char above 127 can have.
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    return upper;
}

CSndResBase::CSndResBase(const std::string& name, uint32_t userValue) : m_Name(SndUpper(name)), m_UserValue(userValue) {}

CSndResSample::~CSndResSample() { CSndResSample::Unload(); }

bool CSndResSample::Load() {
    Unload();
    m_Data = CSndFile::LoadFile(m_Name.c_str());
    return m_Data != nullptr;
}

void CSndResSample::Unload() {
    if (m_Decoded != nullptr) Platform::Audio::Get().ReleaseBuffer(m_Decoded);
    m_Decoded = nullptr;
    // Cleared so that a later Load gets its own decoding attempt.
    m_DecodeAsked = false;
    m_Data.reset();
}

Platform::Audio::Buffer CSndResSample::GetDecoded() {
    if (!m_DecodeAsked && m_Data != nullptr) {
        m_DecodeAsked = true;
        m_Decoded = Platform::Audio::Get().CreateBuffer(m_Data->data(), m_Data->size());
    }
    return m_Decoded;
}

bool IsStreamFile(const std::string& fileName) {
    // The directory is cut off first; otherwise the dot in "dir.mp3\x" would pass for an
    // extension.
    const size_t slash = fileName.find_last_of("\\/:");
    const std::string file = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos) return false;
    return SndUpper(file.substr(dot)) == ".MP3";
}
