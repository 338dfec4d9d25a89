// Required and optional members of the nature classes' tables, as a reader
// of XML data meets them: a document written from a default object, less
// one element, is read into an object.  A required member that is missing
// fails with "Element not found"; a missing optional one keeps the value
// the object had (one given to it by an earlier read).

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace GGlue::SampleData {
namespace {

std::string RequiredXmlOf(Tw::IObject& object) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("Record", 1, object.GetSerializationVersion(), 0);
        object.Serialize(writer.get(), object.GetSerializationVersion());
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

void RequiredReadXml(Tw::IObject& object, const std::string& document) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(document.data(), static_cast<uint32_t>(document.size()));
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    const uint32_t version = reader->BeginOfBlock("Record", 1, object.GetSerializationVersion(), 0);
    object.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

std::unique_ptr<Tw::IObject> RequiredMake(uint32_t classId) {
    return std::unique_ptr<Tw::IObject>(Tw::GetClassFactory()->CreateObject(classId));
}

struct SMissing {
    const char* Class;
    uint32_t ClassId;
    const char* Element;
    // Required: nullptr.  Optional: a value other than the default, which
    // the object is given before the element goes missing.
    const char* Kept;
};

constexpr SMissing kMissing[] = {
    {"carnivore props", 0xC9A642A5u, "HuntTaskList", nullptr},
    {"carnivore props", 0xC9A642A5u, "TakeDownPreyDistance", nullptr},
    {"carnivore props", 0xC9A642A5u, "SecondaryHuntableValue", "0.5"},
    {"carnivore props", 0xC9A642A5u, "SecondaryHuntableCategory1", "HuntableMeat"},
    {"herbivore props", 0x7704ABA5u, "RequiredResourceType", nullptr},
    {"herbivore props", 0x7704ABA5u, "DefaultTerritorySize", nullptr},
    {"herbivore props", 0x7704ABA5u, "Migrates", "false"},
    // The spawner's props: its own range and the rate engine's part.
    {"spawner props", 0x7B75138Du, "SpawnRange", nullptr},
    {"spawner props", 0x7B75138Du, "MaxSpawnCapacity", nullptr},
    {"spawner props", 0x7B75138Du, "MinScale", "3"},
    {"refill behavior", 0x074234EDu, "CurrentSpawn", nullptr},
    // Saved states of the animals and knights read what they find.
    {"pack", 0xC4DA4B55u, "OldMinWalkDistance", "250"},
    {"pack", 0xC4DA4B55u, "CarcassType", "A_Deer"},
    {"herd", 0xF0EB4745u, "SecondsToNextMigrationCheck", "12"},
    {"hero", 0xFCB04BADu, "ResurrectionTimePassed", "700"},
    {"ranged ability", 0xF622BC1Du, "SecondsCharged", "9"},
    {"ranged ability", 0xF622BC1Du, "SecondsLeft", "4"},
};

class RequiredMembersTest : public CSampleLogicWorld {};

TEST_F(RequiredMembersTest, AMissingRequiredMemberFailsAndAMissingOptionalOneKeepsItsValue) {
    for (const SMissing& missing : kMissing) {
        SCOPED_TRACE(std::string(missing.Class) + " without " + missing.Element);
        std::unique_ptr<Tw::IObject> written = RequiredMake(missing.ClassId);
        ASSERT_NE(written, nullptr);
        const std::string whole = RequiredXmlOf(*written);
        const std::string name = missing.Element;
        const std::regex element("<" + name + "(/>|>[^<]*</" + name + ">)");
        ASSERT_TRUE(std::regex_search(whole, element)) << "the document names the element";
        const std::string less = std::regex_replace(whole, element, "", std::regex_constants::format_first_only);
        std::unique_ptr<Tw::IObject> read = RequiredMake(missing.ClassId);
        if (missing.Kept == nullptr) {
            try {
                RequiredReadXml(*read, less);
                ADD_FAILURE() << "read without the element";
            } catch (const Tw::CException& e) {
                const std::string message = e.GetMessage().c_str();
                EXPECT_NE(message.find("Element not found: " + name), std::string::npos) << message;
            }
            continue;
        }
        const std::string given = "<" + name + ">" + missing.Kept + "</" + name + ">";
        ASSERT_NO_THROW(RequiredReadXml(
            *read, std::regex_replace(whole, element, given, std::regex_constants::format_first_only)));
        const std::string before = RequiredXmlOf(*read);
        ASSERT_NE(before, whole) << "the value was taken";
        ASSERT_NO_THROW(RequiredReadXml(*read, less));
        EXPECT_EQ(RequiredXmlOf(*read), before);
    }
}

}  // namespace
}  // namespace GGlue::SampleData
