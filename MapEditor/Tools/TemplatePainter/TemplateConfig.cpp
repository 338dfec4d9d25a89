/*
 * Loads, saves and looks up the map templates of each climate zone and owns the process's single
 * configuration. Serialize handles both directions through shared helpers, so reading and writing
 * follow one layout; Read wraps it with opening the file, checking the root block and turning a
 * Tw::CException into an empty configuration. The lookups rest on std::map keeping zones in
 * ascending order. GetTemplateConfig creates the object on first demand, and references to it end
 * when it is replaced or destroyed.
 */
#include "MapEditor/Tools/TemplatePainter/TemplateConfig.h"

#include <memory>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// A configuration file larger than this is none.
constexpr uint32_t kTemplateConfigMaxBytes = 4u << 20;

// Used for entries of both collections and for both directions, so a member added here is read and
// written everywhere at once.
void TemplateMembers(Tw::ISerializer& serializer, TemplateEntry& entry) {
    serializer.SerializeWStr(entry.Name, "Name", Tw::SerializationFlagOptional);
    serializer.SerializeWStr(entry.Filename, "Filename", Tw::SerializationFlagOptional);
    serializer.SerializeWStr(entry.Description, "Description", Tw::SerializationFlagOptional);
}

// The climate goes by reference because reading fills it in; the ID manager links the number in
// memory to the name in the file.
void TemplateClimate(Tw::ISerializer& serializer, uint32_t& climate) {
    Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    serializer.SerializeID(climate, zones, "Climate", Tw::SerializationFlagIDMustExist);
}

// The pointer is null until CreateTemplateConfig stores an object; being local to a function, it
// is constructed on first use.
std::unique_ptr<CTemplateConfig>& TemplateConfigObject() {
    static std::unique_ptr<CTemplateConfig> config;
    return config;
}

}  // namespace

void CTemplateConfig::Serialize(Tw::ISerializer& serializer) {
    const bool reading = serializer.IsReading();
    if (reading) m_Defaults.clear();
    // The size passed in matters for writing; when reading, the map was just emptied and the
    // returned count drives the loop.
    const uint32_t defaults =
        serializer.BeginOfCollection("DefaultTemplates", static_cast<uint32_t>(m_Defaults.size()), 0);
    if (reading) {
        for (uint32_t i = 0; i < defaults; ++i) {
            uint32_t climate = 0;
            TemplateEntry entry;
            serializer.BeginOfBlock("Template", 1, 1, 0);
            TemplateClimate(serializer, climate);
            serializer.BeginOfBlock("Properties", 1, 1, 0);
            TemplateMembers(serializer, entry);
            serializer.EndOfBlock();
            serializer.EndOfBlock();
            // A second default for the same climate replaces the first.
            m_Defaults[climate] = entry;
        }
    } else {
        for (auto& [climate, entry] : m_Defaults) {
            // Map keys are const while the serializer wants a reference it may write to, hence the
            // copy.
            uint32_t id = climate;
            serializer.BeginOfBlock("Template", 1, 1, 0);
            TemplateClimate(serializer, id);
            serializer.BeginOfBlock("Properties", 1, 1, 0);
            TemplateMembers(serializer, entry);
            serializer.EndOfBlock();
            serializer.EndOfBlock();
        }
    }
    serializer.EndOfCollection();

    if (reading) m_Templates.clear();
    const uint32_t zones =
        serializer.BeginOfCollection("ClimateTemplateList", static_cast<uint32_t>(m_Templates.size()), 0);
    // One climate's block in either direction: reading appends to the list, writing walks it.
    auto zone = [&](uint32_t& climate, std::vector<TemplateEntry>& templates) {
        serializer.BeginOfBlock("ClimateTemplates", 1, 1, 0);
        TemplateClimate(serializer, climate);
        const uint32_t count = serializer.BeginOfCollection("Templates", static_cast<uint32_t>(templates.size()), 0);
        if (reading) {
            for (uint32_t i = 0; i < count; ++i) {
                TemplateEntry entry;
                serializer.BeginOfBlock("Template", 1, 1, 0);
                TemplateMembers(serializer, entry);
                serializer.EndOfBlock();
                templates.push_back(entry);
            }
        } else {
            for (TemplateEntry& entry : templates) {
                serializer.BeginOfBlock("Template", 1, 1, 0);
                TemplateMembers(serializer, entry);
                serializer.EndOfBlock();
            }
        }
        serializer.EndOfCollection();
        serializer.EndOfBlock();
    };
    if (reading) {
        for (uint32_t i = 0; i < zones; ++i) {
            uint32_t climate = 0;
            std::vector<TemplateEntry> templates;
            zone(climate, templates);
            // Blocks that repeat a climate are joined: three templates and then two more give
            // five, in file order.
            std::vector<TemplateEntry>& list = m_Templates[climate];
            list.insert(list.end(), templates.begin(), templates.end());
        }
    } else {
        for (auto& [climate, templates] : m_Templates) {
            uint32_t id = climate;
            zone(id, templates);
        }
    }
    serializer.EndOfCollection();
}

bool CTemplateConfig::Read(Tw::IFileSystem& files, const char* path) {
    m_Templates.clear();
    m_Defaults.clear();
    try {
        Tw::CMemoryStream bytes;
        // Throwing sends a missing file down the same path as a malformed one, to the handler
        // below.
        if (!CCopyBuffer::ReadDataFile(files, path, kTemplateConfigMaxBytes, bytes)) {
            Tw::ThrowFormattedError("%s does not exist", path);
        }
        // The reader works on the address of bytes, so bytes is declared first and outlives it.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&bytes, false, false));
        if (reader->BeginOfBlock("TemplateConfig", 1, 1, 0) == 0) {
            Tw::ThrowFormattedError("%s holds no block \"TemplateConfig\"", path);
        }
        Serialize(*reader);
        reader->EndOfBlock();
        return true;
    } catch (const Tw::CException& e) {
        // The templates are offered only when the file is sound: a broken
        // file leaves the editor without templates, never without a tool.
        m_Templates.clear();
        // Serialize may have filled the defaults before failing in the template list, so both maps
        // are emptied.
        m_Defaults.clear();
        Tw::LogPrintf("The map templates %s could not be read: %s\n", path, e.GetMessage().c_str());
        return false;
    }
}

void CTemplateConfig::GetTemplatesForClimate(std::vector<TemplateEntry>& templates, uint32_t climate) {
    templates.clear();
    const uint32_t generic = GetGenericClimateZoneID();
    // An ID of 0 counts as having no generic zone, so climate 0 never selects all templates this
    // way.
    if (generic != 0 && climate == generic) {
        for (const auto& [zone, list] : m_Templates) templates.insert(templates.end(), list.begin(), list.end());
        return;
    }
    // The subscript inserts an empty list for an unknown zone, which is why this method cannot be
    // const.
    templates = m_Templates[climate];
}

TemplateEntry CTemplateConfig::FindTemplateByName(const Tw::CWStr& name) const {
    for (const auto& [zone, list] : m_Templates) {
        for (const TemplateEntry& entry : list) {
            if (entry.Name == name) return entry;
        }
    }
    return {};
}

Tw::CWStr CTemplateConfig::GetDefaultTemplateFilename(uint32_t climate) const {
    const auto found = m_Defaults.find(climate);
    if (found != m_Defaults.end()) return found->second.Filename;
    // With defaults for zones 2 and 5, a request for zone 7 gets the file of zone 2.
    return m_Defaults.empty() ? Tw::CWStr() : m_Defaults.begin()->second.Filename;
}

// The result of Read is ignored: after a failure, or without any file system, an empty
// configuration is still stored. It then counts as loaded, so the file is not tried again until
// this is called anew or the configuration is destroyed.
void CreateTemplateConfig(Tw::IFileSystem* files) {
    auto config = std::make_unique<CTemplateConfig>();
    if (files == nullptr) files = Tw::GetFileSystemMgr();
    if (files != nullptr) config->Read(*files);
    TemplateConfigObject() = std::move(config);
}

bool IsTemplateConfigLoaded() { return TemplateConfigObject() != nullptr; }

CTemplateConfig& GetTemplateConfig() {
    if (!IsTemplateConfigLoaded()) CreateTemplateConfig();
    return *TemplateConfigObject();
}

void DestroyTemplateConfig() { TemplateConfigObject().reset(); }
