/*
 * Turns each kind of sound resource into debug text, one entry a line, and maps play-list type
 * words to their codes. A resource's Dump first runs the Dump of its base class, then appends its
 * own fields, so the general lines come before the specific ones. Lines are appended to the
 * caller's vector and nothing clears it, so several resources can be dumped into one.
 */
#include "SoundLibrary/Resources/SndResFx.h"

#include "SoundLibrary/Channels/SndRes.h"

namespace {

// Floats come out with six decimals: a circle size of 2.5 prints as "2.500000".
template <class T>
std::string Text(const T& value) {
    return std::to_string(value);
}

void AddFiles(SndDumpLines& lines, const std::vector<std::string>& files) {
    lines.push_back("Files: ");
    for (const std::string& file : files) lines.push_back(file);
}

}  // namespace

void CSndCircle::Dump(SndDumpLines& lines) const {
    lines.push_back("Size : " + Text(size));
    lines.push_back("Volume : " + Text(unsigned(volume)));
}

void CSndResFxBase::Dump(SndDumpLines& lines) const {
    lines.push_back("Name : " + name);
    lines.push_back("Volume : " + Text(unsigned(volume)));
    lines.push_back("Priority : " + Text(unsigned(priority)));
}

void CSndResFxBaseCircle::Dump(SndDumpLines& lines) const {
    CSndResFxBase::Dump(lines);
    lines.push_back("InnerCircle :");
    inner.Dump(lines);
    lines.push_back("OuterCircle :");
    outer.Dump(lines);
}

void CSndResFxBaseAttr::Dump(SndDumpLines& lines) const {
    CSndResFxBaseCircle::Dump(lines);
    lines.push_back("IsLoopable : " + Text(loopable));
    lines.push_back("IsRepeatable : " + Text(repeatable));
    lines.push_back("RepeatDelayMin : " + Text(unsigned(repeatMin)));
    lines.push_back("RepeatDelayMax : " + Text(unsigned(repeatMax)));
}

void CSndResFx::Dump(SndDumpLines& lines) const {
    CSndResFxBaseAttr::Dump(lines);
    lines.push_back("Category : " + category);
    lines.push_back("Group : " + group);
    AddFiles(lines, files);
}

// Goes straight to the plain base, because a 2D effect has no circles and no repeat attributes.
void CSndResFx2D::Dump(SndDumpLines& lines) const {
    CSndResFxBase::Dump(lines);
    lines.push_back("Category : " + category);
    AddFiles(lines, files);
}

void CSndResFxSoundPoint::Dump(SndDumpLines& lines) const {
    CSndResFxBaseAttr::Dump(lines);
    lines.push_back("Category : " + category);
    AddFiles(lines, files);
}

void CSndResFxGroup::Dump(SndDumpLines& lines) const {
    CSndResFxBaseCircle::Dump(lines);
    lines.push_back("StartValue : " + Text(startValue));
    lines.push_back("StopValue : " + Text(stopValue));
    AddFiles(lines, files);
}

// The inherited "Volume" line is the lower end of the sound's volume range and "MaxVolume" the
// upper end.
void CSndResFxAtmoSetSound::Dump(SndDumpLines& lines) const {
    CSndResFxBase::Dump(lines);
    lines.push_back("FileName : " + fileName);
    lines.push_back("MaxVolume : " + Text(unsigned(maxVolume)));
    lines.push_back(std::string(55, '+'));
}

void CSndResFxAtmoSet::Dump(SndDumpLines& lines) const {
    CSndResFxBase::Dump(lines);
    lines.push_back("FileName : " + fileName);
    // Each sound ends with its own row of plus signs, so the row of minus signs marks the end of
    // the whole set. The pointers are used unchecked and must not be null.
    for (const auto& sound : sounds) sound->Dump(lines);
    lines.push_back(std::string(55, '-'));
}

void CSndResFxSpeech::Dump(SndDumpLines& lines) const {
    CSndResFxBaseCircle::Dump(lines);
    lines.push_back("FileName : " + fileName);
}

// "Loop" becomes "LOOP" and gives SND_ENTRY_LOOP (2); an empty or unknown word gives
// SND_ENTRY_OTHER (0).
uint32_t SndPlayListEntryType(const std::string& text) {
    const std::string upper = SndUpper(text);
    if (upper == "OPENER") return SND_ENTRY_OPENER;
    if (upper == "LOOP") return SND_ENTRY_LOOP;
    if (upper == "NORMAL") return SND_ENTRY_NORMAL;
    return SND_ENTRY_OTHER;
}
