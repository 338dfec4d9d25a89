#pragma once
// Technologies: the process-wide technology ID manager filled from
// Config\Technologies.xml (and Config\TechnologiesEx1.xml), and, per game
// logic, the technology table and the technology categories.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Props/GoodAmounts.h"

namespace Tw {
class CIDManager;
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace EGL {

constexpr uint32_t kTechnologyIDManagerKey = 0x01B9E44Du;
constexpr uint32_t kTechnologyCategoryIDManagerKey = 0x0D26A44Du;

extern const char* const g_TechnologiesFileName;            // "Config\Technologies.xml"
extern const char* const g_TechnologiesExFileName;          // "Config\TechnologiesEx1.xml"
extern const char* const g_TechnologyCategoriesFileName;    // "Config\TechnologyCategories.xml"

// Creates the technology ID manager (a previous one is deleted first) and
// registers the "id" of every "Technology" block of the collection
// "Technologies" of the base file, then of the extension file when it
// exists; a name that occurs twice keeps its first number.  The manager
// stays open.  The file system defaults to the process-wide manager.
void LoadTechnologies(Tw::IFileSystem* fileSystem = nullptr);
Tw::CIDManager* GetTechnologyIDManager();
void DestroyTechnologyIDManager();

struct STechnologyEntry {
    bool Defined = false;  // the technology's element was read
    bool UseForStatisticsFlag = false;
    uint32_t TecCategoryType = 0;
    CGoodAmounts ResearchCost;

    // The member table (each member optional).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// One game logic's table of technology properties, indexed by technology ID.
class CTechnologyTable {
public:
    // Sizes the table to the technology ID manager's number of IDs (the
    // invalid ID 0 included) and reads the properties of the base file's
    // known technologies; technologies of the extension file keep defaults.
    void LoadTechnologyTable(Tw::IFileSystem* fileSystem = nullptr);

    // The entry of a technology; a shared default for an ID beyond the table.
    const STechnologyEntry& GetEntry(uint32_t technology) const;
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Entries.size()); }

private:
    std::vector<STechnologyEntry> m_Entries;
};

// One game logic's technology categories: an ID manager of the category
// names and one record per category element, in file order.
class CTechnologyCategories {
public:
    struct SCategory {
        uint32_t FirstTechnologyType = 0;
    };

    CTechnologyCategories();
    CTechnologyCategories(const CTechnologyCategories&) = delete;
    CTechnologyCategories& operator=(const CTechnologyCategories&) = delete;
    ~CTechnologyCategories();

    // Reads "root" with the optional collection
    // "TechnologyCategoryCollection" of "TechnologyCategory" blocks, each
    // with TechnologyCategoryType and FirstTechnologyType (names of the
    // category ID manager, registered); appends one record per block.
    void LoadTechnologyCategories(Tw::IFileSystem* fileSystem = nullptr);

    Tw::CIDManager* GetIDManager() const { return m_IDManager.get(); }
    const std::vector<std::unique_ptr<SCategory>>& GetCategories() const { return m_Categories; }

private:
    std::unique_ptr<Tw::CIDManager> m_IDManager;
    std::vector<std::unique_ptr<SCategory>> m_Categories;
};

}  // namespace EGL
