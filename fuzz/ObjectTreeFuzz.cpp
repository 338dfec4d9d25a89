// Builds an object tree from arbitrary bytes (blocks, collections,
// class-factory blocks, base-class parts, value, attribute and ID nodes with
// any texts and type codes, as an editor's user may leave them) and reads it
// with a schema that touches every reading operation.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/ObjectTree/ObjectTree.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationReader.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationWriter.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "FuzzSupport.h"
#include "ReadEverything.h"

namespace {

// Class identifiers a class-factory block may carry: none, two registered
// classes (an event, the language options) and an unknown one.
constexpr uint32_t kObjectTreeClassIds[] = {0, 0x472E2780u, 0x1A46C3D2u, 0x7E570000u};

enum EObjectTreeLevel { ObjectTreeLevelBlock, ObjectTreeLevelCollection, ObjectTreeLevelClass, ObjectTreeLevelBase };

class CObjectTreeProgram {
public:
    CObjectTreeProgram(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool AtEnd() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    const char* Name() {
        constexpr size_t count = sizeof TwFuzz::kReadEverythingNames / sizeof TwFuzz::kReadEverythingNames[0];
        return TwFuzz::kReadEverythingNames[Byte() % count];
    }
    Tw::CStr Text() {
        const size_t length = Byte() % 24;
        std::string text;
        for (size_t i = 0; i < length && !AtEnd(); ++i) text.push_back(static_cast<char>(Byte()));
        return Tw::CStr(text.c_str(), static_cast<uint32_t>(text.size()));
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

void BuildObjectTree(CObjectTreeProgram& program, Tw::CObjectTree& tree, Tw::CIDManager& ids) {
    Tw::CObjectTreeSerializationWriter writer(&tree);
    std::vector<EObjectTreeLevel> levels;
    for (int steps = 0; !program.AtEnd() && steps < 512; ++steps) {
        try {
            switch (program.Byte() % 8) {
                case 0:
                    writer.BeginOfBlock(program.Name(), 1, 1, 0);
                    levels.push_back(ObjectTreeLevelBlock);
                    break;
                case 1:
                    if (levels.empty()) break;
                    if (levels.back() == ObjectTreeLevelCollection) {
                        writer.EndOfCollection();
                    } else if (levels.back() == ObjectTreeLevelClass) {
                        writer.EndOfClassFactoryBlock();
                    } else {
                        writer.EndOfBlock();
                    }
                    levels.pop_back();
                    break;
                case 2:
                    writer.BeginOfCollection(program.Name(), program.Byte() % 8, 0);
                    levels.push_back(ObjectTreeLevelCollection);
                    break;
                case 3: {
                    uint32_t classId = kObjectTreeClassIds[program.Byte() % 4];
                    writer.BeginOfClassFactoryBlock(program.Name(), classId, 1, 0);
                    levels.push_back(ObjectTreeLevelClass);
                    break;
                }
                case 4: {
                    const char* name = program.Name();
                    const int32_t typeCode = program.Byte() % 18;
                    writer.AddValueNode(name, program.Text(), typeCode);
                    break;
                }
                case 5: {
                    const char* name = program.Name();
                    const int32_t typeCode = program.Byte() % 18;
                    writer.AddAttributeNode(name, program.Text(), typeCode);
                    break;
                }
                case 6:
                    if (levels.empty()) break;
                    writer.BeginOfBlock(nullptr, 1, 1, Tw::SerializationFlagBaseClass);
                    levels.push_back(ObjectTreeLevelBase);
                    break;
                default: {
                    Tw::CObjectTreeBlockNode* current = tree.GetCurrentNode();
                    const char* name = program.Name();
                    current->AddChild(std::make_unique<Tw::CObjectTreeIdValueNode>(name, current, program.Text(), &ids));
                    break;
                }
            }
        } catch (const Tw::CException&) {
        }
    }
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes programs that build the trees the
// schema reads and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    // "root" block, a u32 value "7", an id attribute, a list with two items,
    // an object of the event class, the end of the root.
    const uint8_t seeds[][40] = {
        {0, 0, 4, 12, 9, 1, '7', 5, 1, 12, 3, 'a', 'b', 'c', 2, 20, 2, 0, 21, 1, 0, 21, 1, 1, 3, 23, 1, 1, 1},
        {0, 0, 6, 4, 4, 3, 2, '1', '.', 4, 16, 2, '-', '1', 7, 18, 4, 'K', 'n', 'o', 'w', 1, 1},
    };
    int n = 0;
    for (const auto& seed : seeds) {
        TwFuzz::WriteSeed(folder, "object-tree-" + std::to_string(n++),
                          std::string_view(reinterpret_cast<const char*>(seed), sizeof seed));
    }
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    Tw::CIDManager ids(0, "Fuzz");
    ids.RegisterID("Known");
    Tw::CObjectTree tree("Fuzz");
    CObjectTreeProgram program(data, size);
    BuildObjectTree(program, tree, ids);
    tree.ResetReading();
    try {
        Tw::CObjectTreeSerializationReader reader(&tree);
        TwFuzz::ReadEverything(reader, ids);
        tree.ResetReading();
        std::unique_ptr<Tw::IObject> object(reader.ReadNewObject("object", Tw::SerializationFlagOptional));
    } catch (const Tw::CException&) {
    }
    return 0;
}
