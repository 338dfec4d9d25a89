#pragma once
// The base of the resource managers: named resources read from description
// files, kept by their (upper-cased) name.  The first resource of a name
// wins; a later one is reported and dropped.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "SoundLibrary/Resources/SndResFx.h"

class CSndHandlerFXBase;
class CSndConfigIterator;

class alignas(16) CSndResFxManagerBase {
public:
    CSndResFxManagerBase() = default;
    // Deletes the resources without asking a handler to stop.
    virtual ~CSndResFxManagerBase() = default;
    CSndResFxManagerBase(const CSndResFxManagerBase&) = delete;
    CSndResFxManagerBase& operator=(const CSndResFxManagerBase&) = delete;

    // Reads one description file and adds its resources to those there are;
    // a missing or unreadable file adds nothing.
    virtual void LoadDescriptions(const std::string& path) = 0;
    // Has the handler that plays these resources clear first, then deletes
    // every resource.
    virtual void ClearResources();

    // Enters the resource under its name: null, unnamed and already known
    // names are reported and not entered.  True when entered.
    bool AddFx(std::unique_ptr<CSndResFxBase> resource);
    // The resource of that exact name, or null.
    CSndResFxBase* FindRes(const std::string& name) const;
    size_t GetCount() const { return m_Resources.size(); }
    const std::map<std::string, std::unique_ptr<CSndResFxBase>>& GetResources() const { return m_Resources; }

    // The handler whose sounds play these resources (may be null).
    void SetHandler(CSndHandlerFXBase* handler) { m_Handler = handler; }

protected:
    CSndHandlerFXBase* m_Handler = nullptr;
    std::map<std::string, std::unique_ptr<CSndResFxBase>> m_Resources;
};

// A manager of one resource class.
template <class R>
class TSndResFxManager : public CSndResFxManagerBase {
public:
    R* Find(const std::string& name) const { return static_cast<R*>(FindRes(name)); }
};

// Reading helpers for the description files.
namespace SndRead {
// The text of a key upper-cased.
std::string Upper(CSndConfigIterator& it, const char* key);
// An unsigned value kept as 8 bits (as the files' values are stored).
uint8_t Byte(CSndConfigIterator& it, const char* key, uint32_t def);
// An integer kept as 8 bits.
uint8_t IntByte(CSndConfigIterator& it, const char* key, int32_t def);
// The four circle keys, with the defaults given.
void Circles(CSndConfigIterator& it, CSndResFxBaseCircle& into, const CSndResFxBaseCircle& defaults);
// "Loopable", "Repeatable", "RepeatMin", "RepeatMax", with the defaults given.
void Attributes(CSndConfigIterator& it, CSndResFxBaseAttr& into, const CSndResFxBaseAttr& defaults);
// RepeatMin above RepeatMax: reported (assert sink, `file`) and RepeatMax
// raised to RepeatMin.
void FixRepeat(CSndResFxBaseAttr& fx, const char* file);
}  // namespace SndRead
