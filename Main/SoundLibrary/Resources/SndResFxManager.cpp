/*
 * Reads description files into resources: each LoadDescriptions walks the elements of one name,
 * fills a new object key by key and hands it to AddFx, which takes it over. 3D and 2D effects,
 * sound points and groups fill the values their element omits from a category, looked up in the
 * category manager. Those values are copied while the effect is read, so categories must be loaded
 * before the effects that name them; loading them later does not change effects already read.
 * Categories, speech and atmosphere sets use fixed defaults instead.
 */
#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Resources/SndResFxManagers.h"

using namespace SndRead;

// The lookup is exact and ends at the first hit: an unknown "STEPS" tries "DEFAULT", then the
// all-zero category. The reference may point into this manager's own resources, so it must not be
// kept past ClearResources.
const CSndResFxBaseAttr& CSndResFxCategoryManager::Defaults(const std::string& category) const {
    // Static, so that the reference returned stays valid after the call.
    static const CSndResFxCategory kNone;
    if (category.empty()) return kNone;
    if (const CSndResFxCategory* found = Find(category)) return *found;
    if (const CSndResFxCategory* fallback = Find("DEFAULT")) return *fallback;
    return kNone;
}

// Defined here and not in the header, so a manager for a further resource class needs its loader
// in this file or an explicit instantiation. Without a category manager every default is 0.
template <class R>
const CSndResFxBaseAttr& TSndResFxCategorizedManager<R>::Defaults(const std::string& category) const {
    static const CSndResFxCategory kNone;
    return m_Categories != nullptr ? m_Categories->Defaults(category) : kNone;
}

// Missing keys become 0 here: a category does not inherit from "DEFAULT" or from another category.
void CSndResFxCategoryManager::LoadDescriptions(const std::string& path) {
    static const CSndResFxCategory kNone;
    CSndConfigIterator it(path, "FXCategory");
    while (it.NextElement()) {
        auto category = std::make_unique<CSndResFxCategory>();
        category->name = Upper(it, "Name");
        category->volume = Byte(it, "Volume", 0);
        category->priority = Byte(it, "Priority", 0);
        Circles(it, *category, kNone);
        Attributes(it, *category, kNone);
        AddFx(std::move(category));
    }
}

void CSndResFxManager::LoadDescriptions(const std::string& path) {
    CSndConfigIterator it(path, "FX");
    while (it.NextElement()) {
        auto fx = std::make_unique<CSndResFx>();
        fx->name = Upper(it, "Name");
        fx->category = Upper(it, "Category");
        // Has to be resolved before the values below are read. The reference stays valid during
        // the loop, since AddFx here changes only this manager's map and not the categories.
        const CSndResFxBaseAttr& defaults = Defaults(fx->category);
        fx->group = Upper(it, "Group");
        // Only the low 8 bits are kept: 300 is stored as 44 and -1 as 255.
        fx->volume = IntByte(it, "Volume", defaults.volume);
        fx->priority = IntByte(it, "Priority", defaults.priority);
        Circles(it, *fx, defaults);
        Attributes(it, *fx, defaults);
        fx->files = it.GetStringList("FileName");
        // Runs after Attributes because the two limits can come from different places: a RepeatMin
        // of 10 in the element with a RepeatMax of 5 from the category ends as 10 and 10.
        FixRepeat(*fx, ".\\SndResFxManager");
        AddFx(std::move(fx));
    }
}

// Of the category's values only volume and priority apply to a 2D effect.
void CSndResFx2DManager::LoadDescriptions(const std::string& path) {
    CSndConfigIterator it(path, "FX2D");
    while (it.NextElement()) {
        auto fx = std::make_unique<CSndResFx2D>();
        fx->name = Upper(it, "Name");
        fx->category = Upper(it, "Category");
        const CSndResFxBaseAttr& defaults = Defaults(fx->category);
        fx->volume = IntByte(it, "Volume", defaults.volume);
        fx->priority = IntByte(it, "Priority", defaults.priority);
        fx->files = it.GetStringList("FileName");
        AddFx(std::move(fx));
    }
}

void CSndResFxSoundPointManager::LoadDescriptions(const std::string& path) {
    CSndConfigIterator it(path, "FXSoundPoint");
    while (it.NextElement()) {
        auto point = std::make_unique<CSndResFxSoundPoint>();
        point->name = Upper(it, "Name");
        point->files = it.GetStringList("FileName");
        point->category = Upper(it, "Category");
        const CSndResFxBaseAttr& defaults = Defaults(point->category);
        // A sound point keeps no group (the game side groups points by tag).
        (void)it.GetString("Group", "");
        point->volume = IntByte(it, "Volume", defaults.volume);
        point->priority = IntByte(it, "Priority", defaults.priority);
        Circles(it, *point, defaults);
        Attributes(it, *point, defaults);
        // These two switches have no counterpart in a category, so a missing key means 0 whatever
        // the category says.
        point->resistance = it.GetBool("Resistance", false) ? 1 : 0;
        point->switchedOn = it.GetBool("SwitchedOn", false) ? 1 : 0;
        FixRepeat(*point, ".\\SndResFxSoundPointManager");
        AddFx(std::move(point));
    }
}

void CSndResFxGroupManager::LoadDescriptions(const std::string& path) {
    CSndConfigIterator it(path, "FXGroup");
    while (it.NextElement()) {
        auto group = std::make_unique<CSndResFxGroup>();
        group->name = Upper(it, "Name");
        // The category name serves only this lookup and is not stored in the group. The temporary
        // string may die at the end of the line, as the result does not refer to it.
        const CSndResFxBaseAttr& defaults = Defaults(Upper(it, "Category"));
        group->volume = IntByte(it, "Volume", defaults.volume);
        group->priority = IntByte(it, "Priority", defaults.priority);
        Circles(it, *group, defaults);
        // Kept as full 32-bit values, unlike the volumes; 255 stands when the key is missing.
        group->startValue = it.GetUInt("StartValue", 255);
        group->stopValue = it.GetUInt("StopValue", 255);
        group->files = it.GetStringList("FileName");
        AddFx(std::move(group));
    }
}

// No priority is read, so speech keeps the 255 its constructor sets.
void CSndResFxSpeechManager::LoadDescriptions(const std::string& path) {
    static const CSndResFxCategory kNone;
    CSndConfigIterator it(path, "FXSpeech");
    while (it.NextElement()) {
        auto speech = std::make_unique<CSndResFxSpeech>();
        speech->name = Upper(it, "Name");
        speech->fileName = Upper(it, "FileName");
        speech->volume = Byte(it, "Volume", 0);
        Circles(it, *speech, kNone);
        AddFx(std::move(speech));
    }
}

void CSndResFxAtmoSetManager::LoadDescriptions(const std::string& path) {
    CSndConfigIterator it(path, "FXAtmoSet");
    while (it.NextElement()) {
        auto set = std::make_unique<CSndResFxAtmoSet>();
        set->name = Upper(it, "Name");
        set->fileName = Upper(it, "FileName");
        set->volume = Byte(it, "Volume", 0);
        set->priority = Byte(it, "Priority", 0);
        set->soundDelayMin = it.GetInt("SoundDelayMin", 20);
        // Saturating: a minimum at the top of the range keeps its maximum.
        const int32_t next = set->soundDelayMin == INT32_MAX ? INT32_MAX : set->soundDelayMin + 1;
        // A missing maximum follows the minimum: a minimum of 40 gives 41, and with neither key
        // the pair is 20 and 21.
        set->soundDelayMax = it.GetInt("SoundDelayMax", next);
        set->cameraVolumeScaling = it.GetInt("CameraVolumeScaling", 1);
        // Built from the outer iterator, so it walks the sounds nested in the current set.
        CSndConfigIterator child(it, "FXAtmoSetSound");
        while (child.NextElement()) {
            auto sound = std::make_unique<CSndResFxAtmoSetSound>();
            sound->fileName = Upper(child, "FileName");
            sound->volume = Byte(child, "VolumeMin", 0);
            sound->maxVolume = Byte(child, "VolumeMax", 0);
            sound->priority = Byte(child, "Priority", 0);
            // The set owns its sounds directly. They get no name and do not pass through AddFx,
            // which would refuse them for that.
            set->sounds.push_back(std::move(sound));
        }
        AddFx(std::move(set));
    }
}
