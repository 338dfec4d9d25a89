#pragma once
// The model table of "Config\Models.xml" (and "Config\ModelsEx.xml" when it
// exists): one ED::CModelProperties record per model ID, each model name
// registered in the models ID manager; and the stock models of
// "Config\Stocks.xml" with the numbered variants of each base model that
// have a model file.

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Config/ModelProperties.h"

namespace Tw {
class CIDManager;
class IFileSystem;
class ISerializer;
class IStream;
}  // namespace Tw

namespace ED {

inline constexpr const char* kModelsFile = "Config\\Models.xml";
inline constexpr const char* kModelsExFile = "Config\\ModelsEx.xml";
inline constexpr const char* kStocksFile = "Config\\Stocks.xml";
inline constexpr const char* kModelFolder = "Graphics\\Models\\";
inline constexpr const char* kModelExtension = ".dff";

// "Graphics\Models\" + name + ".dff".
Tw::CStr MakeModelPath(const char* name);

class CModelsProps {
public:
    // Reserves room for the smallest power of two of at least 128 and the
    // ID count, and sizes the table to the ID count.
    explicit CModelsProps(Tw::CIDManager* models);
    CModelsProps(const CModelsProps&) = delete;
    CModelsProps& operator=(const CModelsProps&) = delete;

    // The record of a model, or null at or beyond the table's size and for
    // an ID without one.
    const CModelProperties* GetModel(uint32_t id) const {
        return id < m_Records.size() ? m_Records[id].get() : nullptr;
    }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Records.size()); }
    Tw::CIDManager* GetIDManager() const { return m_IDs; }

    // Stores a copy of the record under the ID, growing the table to ID + 1
    // when needed (a later record replaces an earlier one).
    void SetModel(uint32_t id, const CModelProperties& record);

    // The collection "Models" of "Model" blocks (attributes "id", the model
    // name, and "value", a requested number) under the top block "root".  A
    // name that cannot be registered drops its record.  Faults of the data
    // throw Tw::CException.
    void Read(Tw::ISerializer* reader);
    void ReadStream(Tw::IStream& stream);

private:
    Tw::CIDManager* m_IDs;
    std::vector<std::unique_ptr<CModelProperties>> m_Records;
};

// Reads "Config\Models.xml", then "Config\ModelsEx.xml" when it exists.
std::unique_ptr<CModelsProps> LoadModelsTable(Tw::IFileSystem& fileSystem, Tw::CIDManager* models);

class CStockProps {
public:
    explicit CStockProps(CModelsProps& models) : m_Models(models) {}
    CStockProps(const CStockProps&) = delete;
    CStockProps& operator=(const CStockProps&) = delete;

    // The collection "Stocks" of "BaseModel" model IDs under "root".
    void Read(Tw::ISerializer* reader);
    // For every base model with a record: the names made of its name less
    // the last two characters and the numbers 02 to 10 get the base's
    // record; a name not yet registered is registered only when its model
    // file exists.
    void AddVariants(Tw::IFileSystem& fileSystem);

    const std::vector<uint32_t>& GetBaseModels() const { return m_BaseModels; }
    CModelsProps& GetModels() const { return m_Models; }

private:
    CModelsProps& m_Models;
    std::vector<uint32_t> m_BaseModels;
};

// Reads "Config\Stocks.xml" and adds the variants.
std::unique_ptr<CStockProps> LoadStocks(Tw::IFileSystem& fileSystem, CModelsProps& models);

}  // namespace ED
