#pragma once
// Tw::IStateReader: the reader of a sectioned state stream.  A state stream
// is a sequence of tagged sections, each holding raw values; classes that
// can restore themselves from one read their sections through this
// interface (ReadFromStream).

#include <cstdint>

namespace Tw {

// The tag of a section: a static record per kind of section.
struct SStateSectionTag {
    uint32_t Hash;
    uint32_t Version;
    const char* Name;
};

class IStateReader {
public:
    // Opens the next section, which must carry the tag; answers the stored
    // version.  Readers throw CException on a different tag or a stored
    // version above the requested one.
    virtual uint32_t BeginSection(const SStateSectionTag& tag, uint32_t requestedVersion) = 0;
    virtual void EndSection() = 0;
    // Throw CException when the section holds fewer bytes.
    virtual void ReadBytes(void* buffer, uint32_t count) = 0;
    virtual bool ReadBool() = 0;
    virtual int32_t ReadInt32() = 0;

protected:
    ~IStateReader() = default;
};

}  // namespace Tw
