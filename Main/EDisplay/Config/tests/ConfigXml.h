#pragma once
// XML round trips and a temporary data folder for the display's
// configuration tests.

#include <memory>
#include <string>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EDConfigTest {

inline const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

template <class T>
std::string WriteXml(T& value, const char* root) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &out, false));
        writer->BeginOfBlock(root, 1, value.GetSerializationVersion(), 0);
        value.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

template <class T>
void ReadXml(T& value, const std::string& text, const char* root) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    stream->SetName("test.xml");
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    const uint32_t version = reader->BeginOfBlock(root, 1, value.GetSerializationVersion(), 0);
    value.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

// Writes a block "Data" with `write` in the binary form with member
// descriptions and reads it back with `read` through a reader of that form
// (which maps the stored members to the current tables); answers whether
// the reader said it maps.
template <class W, class R>
bool ThroughMappingReader(W&& write, R&& read) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &out, true));
        writer->BeginOfBlock("Data", 1, 1, 0);
        write(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    auto* in = new Tw::CMemoryStream();
    in->Write(out.GetData(), out.GetSize());
    in->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(in, true, true));
    const bool maps = reader->NeedsMemberMapping();
    reader->BeginOfBlock("Data", 1, 1, 0);
    read(reader.get());
    reader->EndOfBlock();
    return maps;
}

// A data folder on disk mounted into a file system of its own.
class CDataFolder {
public:
    CDataFolder() { m_Mounted = m_Files.MountDirectory(m_Disk.Path().c_str(), false, {}); }
    bool IsMounted() const { return m_Mounted; }
    void Write(const std::string& path, const std::string& text) { m_Disk.Write(path, text); }
    Tw::CFileSystemMgr& Files() { return m_Files; }
    const std::string& Path() const { return m_Disk.Path(); }

private:
    Tw::Testing::CTempFolder m_Disk;
    Tw::CFileSystemMgr m_Files;
    bool m_Mounted = false;
};

}  // namespace EDConfigTest
