#pragma once
// ED::CClutterTypes: how the billboards of each clutter type look (bottom
// colour, size range, texture rectangle within the climate's clutter
// texture, the seasons it shows in), read from "Config\Clutter.xml" and,
// when it exists, "Config\ClutterEx.xml" into one table indexed by the
// clutter type's number in the clutter types' ID manager.  The add-on file
// adds types or replaces them by name.
//
// File form: a "root" block with the collection "ClutterVector" of
// "Clutter" blocks, each named by the attribute "id" (an empty one drops
// the element) with an optional "value" (the requested number, 0 for the
// next free one), holding any of the members below and a "Color" block of
// the bytes R, G, B, A (R, G, B 0 and A 255 where missing).

#include <cstdint>
#include <memory>
#include <vector>

namespace Tw {
class CIDManager;
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace ED {

inline constexpr uint32_t kClutterTypesIDManagerKey = 0x60EADF24u;
inline constexpr const char* kClutterTypesFile = "Config\\Clutter.xml";
inline constexpr const char* kClutterTypesExFile = "Config\\ClutterEx.xml";
// The highest type number the table is grown to; a file asking for more is
// refused.
inline constexpr uint32_t kMaxClutterTypeNumber = 0xFFFFu;
// The largest clutter type file read.
inline constexpr uint64_t kMaxClutterTypesFileSize = uint64_t{16} << 20;

struct SClutterType {
    float Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float MinWidth = 70.0f;
    float MaxWidth = 100.0f;
    float MinHeight = 70.0f;
    float MaxHeight = 100.0f;
    float UMin = 0.0f;
    float UMax = 1.0f;
    float VMin = 0.0f;
    float VMax = 1.0f;
    uint32_t SeasonVisibility = 15;  // WinterSpringSummerFall

    // The members, the "Color" block, then the attributes "id" and "value"
    // (written; the reader of the list reads those itself).
    void Serialize(Tw::ISerializer* serializer);
};

class CClutterTypes {
public:
    // names: the clutter types' ID manager; null: the one registered under
    // kClutterTypesIDManagerKey, else a private one.
    explicit CClutterTypes(Tw::CIDManager* names = nullptr);
    ~CClutterTypes();
    CClutterTypes(const CClutterTypes&) = delete;
    CClutterTypes& operator=(const CClutterTypes&) = delete;

    // Both files into the table; a broken file throws Tw::CException (the
    // types read before it stay).
    void Load(Tw::IFileSystem& fileSystem);
    // One file; false when it does not exist.
    bool LoadFile(Tw::IFileSystem& fileSystem, const char* path);
    // A reader standing where the "root" block is expected.
    void Read(Tw::ISerializer& reader, const char* fileName);

    // Null for 0 and a number beyond the table (an item of a type the
    // files do not name).
    const SClutterType* Find(uint32_t id) const { return id != 0 && id < m_Types.size() ? &m_Types[id] : nullptr; }
    size_t GetCount() const { return m_Types.size(); }
    Tw::CIDManager& GetNames() { return *m_Names; }

private:
    std::unique_ptr<Tw::CIDManager> m_OwnNames;
    Tw::CIDManager* m_Names;
    std::vector<SClutterType> m_Types;
};

// The display base's table while a display exists (null otherwise).
const CClutterTypes* GetClutterTypes();
void SetClutterTypes(const CClutterTypes* types);

}  // namespace ED
