#pragma once
// The map templates: pattern files (CCopyBuffer) in the editor's folder
// "mapeditor\" that the template painter repeats across the map, listed by
// climate zone in "mapeditor\Templates.xml" with one default template per
// zone, which fills a new map of that climate.
//
// Templates.xml: block "TemplateConfig" with the collection
// "DefaultTemplates" (blocks "Template": "Climate" by its name in the
// climate-zone ID manager, and a block "Properties" with "Name",
// "Filename" and "Description") and the collection "ClimateTemplateList"
// (blocks "ClimateTemplates": "Climate" and the collection "Templates" of
// blocks "Template" holding the three members).  A missing or malformed
// file is logged and leaves the configuration empty.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TwLib/Strings/WStr.h"

namespace Tw {
class IFileSystem;
class ISerializer;
}  // namespace Tw

struct TemplateEntry {
    Tw::CWStr Name;
    Tw::CWStr Filename;  // relative to "mapeditor\"
    Tw::CWStr Description;
};

inline constexpr const char* kTemplateFolder = "mapeditor\\";
inline constexpr const char* kTemplateConfigPath = "mapeditor\\Templates.xml";

class CTemplateConfig {
public:
    // Reads or writes the file's content; reading a collection first
    // empties the map it fills.  Throws Tw::CException.
    void Serialize(Tw::ISerializer& serializer);
    // The file through the file system; false (logged, the configuration
    // empty) when it is missing or malformed.
    bool Read(Tw::IFileSystem& files, const char* path = kTemplateConfigPath);

    // For the "Generic" zone every template, zones in ascending order; for
    // another zone its own (an unknown zone is entered with none).
    void GetTemplatesForClimate(std::vector<TemplateEntry>& templates, uint32_t climate);
    // The first entry of that name (zones ascending); empty strings if none.
    TemplateEntry FindTemplateByName(const Tw::CWStr& name) const;
    // The zone's default template file, else that of the lowest zone with
    // a default; empty without any.
    Tw::CWStr GetDefaultTemplateFilename(uint32_t climate) const;

    const std::map<uint32_t, std::vector<TemplateEntry>>& GetTemplates() const { return m_Templates; }
    const std::map<uint32_t, TemplateEntry>& GetDefaults() const { return m_Defaults; }

private:
    std::map<uint32_t, std::vector<TemplateEntry>> m_Templates;
    std::map<uint32_t, TemplateEntry> m_Defaults;
};

// The process's configuration: made and read on first demand (through the
// process's file system, unless another is given).
void CreateTemplateConfig(Tw::IFileSystem* files = nullptr);
bool IsTemplateConfigLoaded();
CTemplateConfig& GetTemplateConfig();
void DestroyTemplateConfig();
