/*
 * Gives props tests a fixture that feeds XML text to an object's Serialize and collects what it
 * writes, all in memory. Setup order matters: the category file must exist before its manager is
 * created, and the climate zones must be registered before the static zone IDs are resolved.
 * ReadXml takes only the content of the root block while WriteXml returns the whole document, so
 * its output cannot be passed straight back.
 */
#pragma once
// Test environment of the entity props: the ID managers the props refer to,
// registered under their keys, and the locked "EntityCategories" manager
// read from a temporary Config folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EGL::Testing {

inline const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

class CPropsEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(m_Files.MountDirectory(m_Disk.Path().c_str(), false, {}));
        // FarAway asks for ID 70 explicitly, while the other two names carry no value.
        m_Disk.Write("config/entitycategories.xml",
                     std::string(kXmlHead) +
                         "<EntityCategories>\n<ID>Thief</ID>\n<ID>Tree</ID>\n<ID Value=\"70\">FarAway</ID>\n"
                         "</EntityCategories>\n");
        EGL::CreateEntityCategoriesManager();
        m_Zones.RegisterID("Generic");
        m_Zones.RegisterID("Asia");
        m_Zones.RegisterID("Europe");
        EGL::CStaticClimateZoneID::GetList().ResolveAll();
    }
    // The category manager lives outside the fixture, so it must be removed before the next test's
    // SetUp creates it again.
    void TearDown() override { EGL::DestroyEntityCategoriesManager(); }

    // Reads props from the XML text of their top block "root".
    template <class T>
    void ReadXml(T& object, const std::string& body, uint32_t version = 0) {
        auto stream = std::make_unique<Tw::CMemoryStream>();
        const std::string text = std::string(kXmlHead) + "<root>\n" + body + "</root>\n";
        stream->Write(text.data(), static_cast<uint32_t>(text.size()));
        // Writing leaves the position at the end, so the stream is rewound for the reader.
        stream->SetPosition(0);
        // Ownership passes on with release(), so the stream must not be touched here afterwards.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
        const uint32_t stored = reader->BeginOfBlock("root", 1, version != 0 ? version : 2, 0);
        object.Serialize(reader.get(), version != 0 ? version : stored);
        reader->EndOfBlock();
    }

    // The XML text the props write inside the top block "root".
    template <class T>
    std::string WriteXml(T& object, uint32_t version = 2) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
            writer->BeginOfBlock("root", 1, version, 0);
            object.Serialize(writer.get(), version);
            writer->EndOfBlock();
        }
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    }

    // Members are destroyed in reverse order, so the file system goes before the folder it has
    // mounted.
    Tw::Testing::CTempFolder m_Disk;
    Tw::CFileSystemMgr m_Files;
    Tw::CIDManager m_Icons{kOnScreenIconsIDManagerKey};
    Tw::CIDManager m_Sounds{kLogicSoundsIDManagerKey};
    Tw::CIDManager m_Impacts{kSoundImpactTypesIDManagerKey};
    Tw::CIDManager m_Projectiles{kSoundProjectileTypesIDManagerKey};
    Tw::CIDManager m_Effects{kEffectTypesIDManagerKey};
    Tw::CIDManager m_Models{kModelsIDManagerKey};
    Tw::CIDManager m_Trees{kTreeModelsIDManagerKey};
    Tw::CIDManager m_Zones{kClimateZonesIDManagerKey};
    Tw::CIDManager m_Goods{kGoodsIDManagerKey};
};

}  // namespace EGL::Testing
