#pragma once
// The sound resources the description files define: categories, 3D and 2D
// effects, sound points, groups, atmosphere sets and their sounds, speech.
// Names are upper-cased when read; every value is as the file gave it, with
// the defaults of the reader.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The type code of a resource (the first field of every resource).
enum ESndResType : uint32_t {
    SND_RES_CATEGORY = 1,
    SND_RES_FX = 2,
    SND_RES_FX2D = 3,
    SND_RES_SOUNDPOINT = 4,
    SND_RES_GROUP = 5,
    SND_RES_ATMOSET = 6,
    SND_RES_ATMOSETSOUND = 7,
    SND_RES_SPEECH = 8,
};

// Debug text, one entry a line.
using SndDumpLines = std::vector<std::string>;

// An audibility circle: its size in world units and a volume (0..255).
class alignas(16) CSndCircle {
public:
    virtual ~CSndCircle() = default;
    virtual void Dump(SndDumpLines& lines) const;

    float size = 0.0f;
    uint8_t volume = 0;
};

class alignas(16) CSndResFxBase {
public:
    explicit CSndResFxBase(uint32_t typeCode) : type(typeCode) {}
    virtual ~CSndResFxBase() = default;
    virtual void Dump(SndDumpLines& lines) const;

    uint32_t type;
    std::string name;
    uint8_t volume = 0;  // percent
    uint8_t priority = 0;
};

class CSndResFxBaseCircle : public CSndResFxBase {
public:
    using CSndResFxBase::CSndResFxBase;
    void Dump(SndDumpLines& lines) const override;

    CSndCircle inner, outer;
};

class CSndResFxBaseAttr : public CSndResFxBaseCircle {
public:
    using CSndResFxBaseCircle::CSndResFxBaseCircle;
    void Dump(SndDumpLines& lines) const override;

    uint32_t loopable = 0;
    uint32_t repeatable = 0;
    uint8_t repeatMin = 0;
    uint8_t repeatMax = 0;
};

// The defaults of the effects that name it.
class CSndResFxCategory : public CSndResFxBaseAttr {
public:
    CSndResFxCategory() : CSndResFxBaseAttr(SND_RES_CATEGORY) {}
};

class CSndResFx : public CSndResFxBaseAttr {
public:
    CSndResFx() : CSndResFxBaseAttr(SND_RES_FX) {}
    void Dump(SndDumpLines& lines) const override;

    std::string category;
    std::string group;
    std::vector<std::string> files;
};

class CSndResFx2D : public CSndResFxBase {
public:
    CSndResFx2D() : CSndResFxBase(SND_RES_FX2D) {}
    void Dump(SndDumpLines& lines) const override;

    std::string category;
    std::vector<std::string> files;
};

class CSndResFxSoundPoint : public CSndResFxBaseAttr {
public:
    CSndResFxSoundPoint() : CSndResFxBaseAttr(SND_RES_SOUNDPOINT) {}
    void Dump(SndDumpLines& lines) const override;

    uint32_t resistance = 0;
    uint32_t switchedOn = 0;
    std::string category;
    std::vector<std::string> files;
};

class CSndResFxGroup : public CSndResFxBaseCircle {
public:
    CSndResFxGroup() : CSndResFxBaseCircle(SND_RES_GROUP) {}
    void Dump(SndDumpLines& lines) const override;

    uint32_t startValue = 255;
    uint32_t stopValue = 255;
    std::vector<std::string> files;
};

// One of an atmosphere set's random sounds: `volume` is its lowest volume.
class CSndResFxAtmoSetSound : public CSndResFxBase {
public:
    CSndResFxAtmoSetSound() : CSndResFxBase(SND_RES_ATMOSETSOUND) {}
    void Dump(SndDumpLines& lines) const override;

    std::string fileName;
    uint8_t maxVolume = 0;
};

class CSndResFxAtmoSet : public CSndResFxBase {
public:
    CSndResFxAtmoSet() : CSndResFxBase(SND_RES_ATMOSET) {}
    void Dump(SndDumpLines& lines) const override;

    std::string fileName;
    int32_t soundDelayMin = 20;
    int32_t soundDelayMax = 21;
    int32_t cameraVolumeScaling = 1;
    std::vector<std::unique_ptr<CSndResFxAtmoSetSound>> sounds;
};

class CSndResFxSpeech : public CSndResFxBaseCircle {
public:
    CSndResFxSpeech() : CSndResFxBaseCircle(SND_RES_SPEECH) { priority = 255; }
    void Dump(SndDumpLines& lines) const override;

    std::string fileName;
};

// A play-list entry's kind.
enum ESndPlayListEntryType : uint32_t { SND_ENTRY_OTHER = 0, SND_ENTRY_OPENER = 1, SND_ENTRY_LOOP = 2, SND_ENTRY_NORMAL = 3 };

class alignas(16) CSndResPlayListEntry {
public:
    virtual ~CSndResPlayListEntry() = default;

    uint32_t type = SND_ENTRY_OTHER;
    uint8_t chance = 0;
    std::string fileName;
};

// The entry type of a "Type" text (any case).
uint32_t SndPlayListEntryType(const std::string& text);
