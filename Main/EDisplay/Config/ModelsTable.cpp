/*
 * Builds a table of model records indexed by model ID, then spreads the records of base models to
 * their numbered variants. The main model file and the add-on file go through the same Read into
 * one table, so a later entry for an ID replaces an earlier one. LoadStocks has to follow
 * LoadModelsTable, because AddVariants copies records that are already in the table. Both steps
 * register names in the same ID manager, and ID 0 stands for no model throughout.
 */
#include "EDisplay/Config/ModelsTable.h"

#include <cstdio>
#include <string>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace ED {
namespace {

// The files are small; anything larger is refused before it is read.
constexpr uint64_t kMaxConfigFileSize = 64u << 20;

// A model asks for a number to keep it stable across data versions; the
// table holds a record for every number up to the largest, so numbers are
// kept below this.
constexpr uint32_t kModelsTableNumberLimit = 65536;

// The reader is destroyed when this returns, so the callback must not keep the pointer.
template <class F>
void ReadFile(Tw::IFileSystem& fileSystem, const char* path, F&& read) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, Tw::CStr(path), false, false, kMaxConfigFileSize));
    read(reader.get());
}

}  // namespace

Tw::CStr MakeModelPath(const char* name) {
    Tw::CStr path(kModelFolder);
    path.Append(name != nullptr ? name : "");
    path.Append(kModelExtension);
    return path;
}

// With 200 IDs the loop doubles 128 to 256 for the capacity, and the table gets 200 null slots. A
// null manager gives an empty table.
CModelsProps::CModelsProps(Tw::CIDManager* models) : m_IDs(models) {
    const uint32_t count = models != nullptr ? models->GetNumberOfIDs() : 0;
    size_t reserve = 128;
    while (reserve < count) reserve *= 2;
    m_Records.reserve(reserve);
    m_Records.resize(count);
}

// Replacing a record frees the old one, so a pointer from GetModel for this ID is then dead.
// Growth moves just the owning pointers, and records of other IDs stay where they are.
void CModelsProps::SetModel(uint32_t id, const CModelProperties& record) {
    if (id == 0) return;
    if (id >= m_Records.size()) m_Records.resize(size_t{id} + 1);
    m_Records[id] = std::make_unique<CModelProperties>(record);
}

void CModelsProps::Read(Tw::ISerializer* reader) {
    reader->BeginOfBlock("root", 1, 1, 0);
    const uint32_t count = reader->BeginOfCollection("Models", 0, Tw::SerializationFlagOptional);
    for (uint32_t i = 0; i < count; ++i) {
        CModelProperties record;
        Tw::CStr name;
        uint32_t requested = 0;
        reader->BeginOfBlock("Model", 1, 1, 0);
        reader->SerializeAttributeStr(name, "id", 0);
        reader->SerializeAttributeUInt32(requested, "value", Tw::SerializationFlagOptional);
        record.Serialize(reader, 1);
        // The block is closed before the checks below, so a model that is left out still leaves
        // the reader at the next element.
        reader->EndOfBlock();
        if (requested >= kModelsTableNumberLimit) {
            Tw::LogPrintf("Warning: model \"%s\" is left out: its number %u is not below %u\n", name.c_str(), requested,
                          kModelsTableNumberLimit);
            continue;
        }
        uint32_t id = 0;
        try {
            // A failed registration costs this one model: id stays 0 and the loop goes on.
            id = m_IDs != nullptr ? m_IDs->RegisterID(name, requested) : 0;
        } catch (const Tw::CException& error) {
            Tw::LogPrintf("Warning: model \"%s\" is left out: %s\n", name.c_str(), error.GetMessage().c_str());
        }
        if (id != 0) SetModel(id, record);
    }
    reader->EndOfCollection();
    reader->EndOfBlock();
}

void CModelsProps::ReadStream(Tw::IStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    Read(reader.get());
}

std::unique_ptr<CModelsProps> LoadModelsTable(Tw::IFileSystem& fileSystem, Tw::CIDManager* models) {
    auto table = std::make_unique<CModelsProps>(models);
    ReadFile(fileSystem, kModelsFile, [&](Tw::ISerializer* reader) { table->Read(reader); });
    if (Tw::Exists(fileSystem, Tw::CStr(kModelsExFile), Tw::ExistsNoDirectories)) {
        ReadFile(fileSystem, kModelsExFile, [&](Tw::ISerializer* reader) { table->Read(reader); });
    }
    return table;
}

void CStockProps::Read(Tw::ISerializer* reader) {
    Tw::CIDManager* ids = m_Models.GetIDManager();
    reader->BeginOfBlock("root", 1, 1, 0);
    const uint32_t count = reader->BeginOfCollection("Stocks", 0, Tw::SerializationFlagOptional);
    // A second read replaces the list instead of adding to it.
    m_BaseModels.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        reader->SerializeID(id, ids, "BaseModel", 0);
        m_BaseModels.push_back(id);
    }
    reader->EndOfCollection();
    reader->EndOfBlock();
}

// For a base named "Oak_01" the stem is "Oak_", and the loop tries "Oak_02" to "Oak_10".
void CStockProps::AddVariants(Tw::IFileSystem& fileSystem) {
    Tw::CIDManager* ids = m_Models.GetIDManager();
    if (ids == nullptr) return;
    for (const uint32_t base : m_BaseModels) {
        const CModelProperties* record = m_Models.GetModel(base);
        if (record == nullptr) continue;
        const CModelProperties copy(*record);  // the table may move while it grows
        const Tw::CStr& name = ids->GetName(base);
        // A name of two characters or fewer has no stem to number.
        if (name.GetLength() <= 2) continue;
        const std::string stem(name.c_str(), name.GetLength() - 2);
        for (int i = 2; i <= 10; ++i) {
            char number[8];
            std::snprintf(number, sizeof(number), "%02d", i);
            const Tw::CStr variant((stem + number).c_str());
            uint32_t id = ids->GetIDByName(variant);
            // A variant that already has an ID skips the file test, and a record of its own is
            // overwritten by the base's.
            if (id == 0) {
                if (!Tw::Exists(fileSystem, MakeModelPath(variant.c_str()), Tw::ExistsNoDirectories)) continue;
                id = ids->RegisterID(variant);
                if (id == 0) continue;
            }
            // A base whose name itself ends in 02 to 10 is one of its own variants, so this call
            // can free the record that was looked up above.
            m_Models.SetModel(id, copy);
        }
    }
}

// The result keeps a reference to models, which must outlive it.
std::unique_ptr<CStockProps> LoadStocks(Tw::IFileSystem& fileSystem, CModelsProps& models) {
    auto stocks = std::make_unique<CStockProps>(models);
    ReadFile(fileSystem, kStocksFile, [&](Tw::ISerializer* reader) { stocks->Read(reader); });
    stocks->AddVariants(fileSystem);
    return stocks;
}

}  // namespace ED
