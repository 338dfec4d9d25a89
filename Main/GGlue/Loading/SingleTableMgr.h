#pragma once
// GGlue::TSingleTableMgr: the body of the props managers that keep one ID
// manager and one table of logic props read from one typed-list file (damage
// classes, task categories).  Traits names the manager's key, the file's
// collection and element names, the props' item list and the process-wide
// accessor slot that publishes the ID manager.

#include <cstdint>
#include <memory>
#include <vector>

#include "GGlue/Loading/TypeFileWriter.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

template <class Interface, class Props, class ItemProps, class Traits>
class TSingleTableMgr : public Interface {
public:
    // Creates the ID manager under the traits' key and publishes it.
    TSingleTableMgr() : m_IDManager(std::make_unique<Tw::CIDManager>(Traits::kIDManagerKey, nullptr)) {
        Traits::PublishedIDManager() = m_IDManager.get();
    }
    TSingleTableMgr(const TSingleTableMgr&) = delete;
    TSingleTableMgr& operator=(const TSingleTableMgr&) = delete;
    ~TSingleTableMgr() override {
        if (Traits::PublishedIDManager() == m_IDManager.get()) Traits::PublishedIDManager() = nullptr;
        m_IDManager.reset();
        Traits::Items(m_Props).clear();
        m_Reading.clear();
    }

    void Delete() override { delete this; }

    // The manager's member table: Logic, optional.
    void SerializeMembers(Tw::ISerializer& serializer) {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescMemberObject<Props>(b.Next(), TW_MEMBER_OFFSET(TSingleTableMgr, m_Props), "Logic",
                                                  Tw::SerializationFlagOptional);
        });
        table.Serialize(&serializer, this);
    }

protected:
    Tw::CIDManager* IDManager() const { return m_IDManager.get(); }
    Props& GetProps() { return m_Props; }

    // Reads the collection of elements (each with a required Logic block);
    // every ID without data gets default props.
    void Load(const Tw::CStr& path) {
        m_Props.SetIDManager(m_IDManager.get());
        std::unique_ptr<ItemProps> pending;
        STypedListCallbacks callbacks;
        callbacks.managerMembers = [this](Tw::ISerializer& reader) { SerializeMembers(reader); };
        callbacks.readParts = [&pending](Tw::ISerializer& reader) {
            pending = ReadTypedPart<ItemProps>(reader, "Logic", 0);
        };
        callbacks.store = [this, &pending](uint32_t id) { TableSlot(m_Reading, id) = std::move(pending); };
        ReadTypedListFile(*Tw::GetFileSystemMgr(), path, *m_IDManager,
                          STypedListLayout{"root", Traits::kCollection, Traits::kElement}, callbacks);

        Traits::Items(m_Props).clear();
        if (m_Reading.empty()) m_Reading.resize(1);
        for (std::unique_ptr<ItemProps>& props : m_Reading) {
            if (!props) props = std::make_unique<ItemProps>();
            Traits::Items(m_Props).push_back(props.get());
        }
    }

    // Writes the manager-wide block and every element (with its number) as a
    // complete file; the file that was there is replaced only once the new
    // one is complete.
    void Save(const Tw::CStr& path) {
        SaveXmlFile(path, [this](Tw::ISerializer& writer) {
            writer.BeginOfBlock("root", 1, 1, 0);
            SerializeMembers(writer);
            WriteTypedListCollection(writer, *m_IDManager, Traits::kCollection, Traits::kElement,
                                     static_cast<uint32_t>(m_Reading.size()),
                                     [this](Tw::ISerializer& out, uint32_t id) {
                                         out.WriteObject(m_Reading[id].get(), "Logic", 0);
                                     });
            writer.EndOfBlock();
        });
    }

private:
    std::unique_ptr<Tw::CIDManager> m_IDManager;
    Props m_Props;
    std::vector<std::unique_ptr<ItemProps>> m_Reading;
};

}  // namespace GGlue
