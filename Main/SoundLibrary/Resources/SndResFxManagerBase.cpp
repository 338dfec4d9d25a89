/*
 * Keeps and owns a manager's resources in a map keyed by name, and provides the helpers that turn
 * description keys into fields. Loaders build a resource with the helpers and pass it to AddFx;
 * lookups go through FindRes. The helpers read the element the iterator stands on, so NextElement
 * must have succeeded first.
 */
#include "SoundLibrary/Resources/SndResFxManagerBase.h"

#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Handlers/SndHandlerFXBase.h"
#include "SoundLibrary/Util/SndDiag.h"

namespace {
const char* const kBaseFile = ".\\SndResFxManagerBase";
}

// The handler goes first because its sounds play these resources. Pointers obtained from FindRes
// dangle afterwards.
void CSndResFxManagerBase::ClearResources() {
    if (m_Handler != nullptr) m_Handler->Clear();
    m_Resources.clear();
}

// Ownership passes in even on failure: a refused resource is destroyed, so the caller must not use
// it after the call.
bool CSndResFxManagerBase::AddFx(std::unique_ptr<CSndResFxBase> resource) {
    if (resource == nullptr) {
        SndAssert(kBaseFile, 24, "_pSndFX != NULL", "_pSndFX == NULL");
        return false;
    }
    if (resource->name.empty()) {
        SndAssert(kBaseFile, 25, "!_pSndFX->GetName().empty()", "no name set!");
        return false;
    }
    // Tested beforehand because emplace leaves an existing entry in place without any report.
    if (m_Resources.count(resource->name) != 0) {
        SndAssert(kBaseFile, 26, "FindRes(_pSndFX->GetName()) == NULL", "FX already there (Name: %s / Type: %u)",
                  resource->name.c_str(), resource->type);
        SndLog("CSndFxCategoryManager::AddFx: fx already there (Name : %s)", resource->name.c_str());
        return false;
    }
    // The key is a copy, since the resource itself is moved in the same call. Changing a
    // resource's name later would not move its entry.
    std::string name = resource->name;
    m_Resources.emplace(std::move(name), std::move(resource));
    return true;
}

// Case matters: callers pass the upper-cased name, as the loaders store it.
CSndResFxBase* CSndResFxManagerBase::FindRes(const std::string& name) const {
    auto it = m_Resources.find(name);
    return it != m_Resources.end() ? it->second.get() : nullptr;
}

namespace SndRead {

std::string Upper(CSndConfigIterator& it, const char* key) { return SndUpper(it.GetString(key, "")); }

// Values wrap instead of being clamped: 256 is stored as 0.
uint8_t Byte(CSndConfigIterator& it, const char* key, uint32_t def) { return uint8_t(it.GetUInt(key, def)); }

uint8_t IntByte(CSndConfigIterator& it, const char* key, int32_t def) { return uint8_t(it.GetInt(key, def)); }

void Circles(CSndConfigIterator& it, CSndResFxBaseCircle& into, const CSndResFxBaseCircle& defaults) {
    into.inner.size = it.GetFloat("InnerSoundCircleSize", defaults.inner.size);
    into.inner.volume = Byte(it, "InnerSoundCircleVolume", defaults.inner.volume);
    into.outer.size = it.GetFloat("OuterSoundCircleSize", defaults.outer.size);
    into.outer.volume = Byte(it, "OuterSoundCircleVolume", defaults.outer.volume);
}

void Attributes(CSndConfigIterator& it, CSndResFxBaseAttr& into, const CSndResFxBaseAttr& defaults) {
    into.loopable = it.GetBool("Loopable", defaults.loopable != 0) ? 1 : 0;
    into.repeatable = it.GetBool("Repeatable", defaults.repeatable != 0) ? 1 : 0;
    into.repeatMin = Byte(it, "RepeatMin", defaults.repeatMin);
    into.repeatMax = Byte(it, "RepeatMax", defaults.repeatMax);
}

void FixRepeat(CSndResFxBaseAttr& fx, const char* file) {
    if (fx.repeatMin <= fx.repeatMax) return;
    SndAssert(file, 79, "RepeatMin <= RepeatMax", "RepeatMin > RepeatMax (Min: %u / Max: %u)", unsigned(fx.repeatMin),
              unsigned(fx.repeatMax));
    // Raised after the report, which therefore shows the pair as read: 8 and 3 is reported, then
    // becomes 8 and 8.
    fx.repeatMax = fx.repeatMin;
}

}  // namespace SndRead
