/*
 * Checks the class factory's registry: naming, look-up, creation, enumeration and removal. All
 * cases but the last build a local CClassFactory, so their identifiers cannot meet those of
 * another test; the last uses the process-wide factory, into which the static registration has
 * entered CSample. CreateSample and CreateOther make objects with different class identifiers,
 * which shows which creator the factory called. Created objects belong to the test and go into a
 * unique_ptr.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TwLib/Core/ClassFactory.h"

namespace TwTest {

class CSample : public Tw::IObject {
public:
    static constexpr uint32_t kId = 0x1234ABCD;
    uint32_t GetClassIdentifier() const override { return kId; }
    // Set on construction; the last test reads it to see that a real CSample was built.
    int value = 7;
};

class COther : public Tw::IObject {
public:
    static constexpr uint32_t kId = 0x0BADF00D;
    uint32_t GetClassIdentifier() const override { return kId; }
};

Tw::IObject* CreateSample() { return new CSample(); }
Tw::IObject* CreateOther() { return new COther(); }

// A creator object that lives outside the factory, as tool classes do.
class CExternalCreator : public Tw::IObjectCreator, public Tw::IObject {
public:
    explicit CExternalCreator(uint32_t id) : m_Id(id) {}
    uint32_t GetClassID() const override { return m_Id; }
    const char* GetClassName() const override { return "TwTest::CExternal"; }
    Tw::IObject* CreateObject() const override { return new CSample(); }
    // The class of the creator object itself; the identifier it registers under is m_Id.
    uint32_t GetClassIdentifier() const override { return 0x55555555; }
    void* CastToIdentifier(uint32_t id) override {
        // The result travels as void* and is cast back to IObjectCreator*, so it must be the
        // address of that base part, not of the IObject part.
        return id == Tw::kIObjectCreatorId ? static_cast<Tw::IObjectCreator*>(this) : nullptr;
    }

private:
    uint32_t m_Id;
};

}  // namespace TwTest

// Only the identifier is passed, so the name stays null and the registration uses the demangled
// type name.
TW_REGISTER_CLASS(TwTest::CSample, TwTest::CSample::kId);

namespace {

using TwTest::CSample;

TEST(ClassFactory, TypeNamePrefixIsRemovedOnlyBeforeText) {
    Tw::CClassFactory factory;
    factory.Register(0x472E2780, "class Tw::CEvent", &TwTest::CreateOther);
    // Nothing follows the prefix here, so the text stays whole and the class does not end up with
    // an empty name.
    factory.Register(0x00000042, "class ", &TwTest::CreateOther);
    EXPECT_STREQ(factory.GetClassName(0x472E2780), "Tw::CEvent");
    EXPECT_EQ(factory.GetClassIDByName("Tw::CEvent"), 0x472E2780u);
    EXPECT_EQ(factory.GetClassIDByName("class Tw::CEvent"), 0u);
    EXPECT_STREQ(factory.GetClassName(0x42), "class ");
}

TEST(ClassFactory, FirstRegistrationOfAnIdStays) {
    Tw::CClassFactory factory;
    factory.Register(0x10, "First", &TwTest::CreateSample);
    factory.Register(0x10, "Second", &TwTest::CreateOther);
    EXPECT_STREQ(factory.GetClassName(0x10), "First");
    // The refused registration must leave no trace in the name look-up either.
    EXPECT_EQ(factory.GetClassIDByName("Second"), 0u);
    std::unique_ptr<Tw::IObject> made(factory.CreateObject(0x10));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassIdentifier(), CSample::kId);
}

TEST(ClassFactory, NameGivenToTwoIdsAnswersTheLater) {
    Tw::CClassFactory factory;
    factory.Register(0x10, "Shared", &TwTest::CreateSample);
    factory.Register(0x20, "Shared", &TwTest::CreateOther);
    EXPECT_EQ(factory.GetClassIDByName("Shared"), 0x20u);
    // Only the name look-up moves to the later identifier; the entry of 0x10 keeps its name.
    EXPECT_STREQ(factory.GetClassName(0x10), "Shared");
}

TEST(ClassFactory, UnknownsAnswerNothing) {
    Tw::CClassFactory factory;
    EXPECT_EQ(factory.GetClassIDByName(""), 0u);
    EXPECT_EQ(factory.GetClassIDByName(nullptr), 0u);
    EXPECT_EQ(factory.GetClassIDByName("Nope"), 0u);
    EXPECT_EQ(factory.CreateObject(0x99), nullptr);
    EXPECT_EQ(factory.GetCreator(0x99), nullptr);
    EXPECT_EQ(factory.GetClassName(0x99), nullptr);
    EXPECT_EQ(factory.GetClassData(0x99), 0u);
    Tw::IObjectEnumerator* e = factory.CreateEnumerator();
    EXPECT_FALSE(e->Next());
    // Next may be called again after the end and still answers false.
    EXPECT_FALSE(e->Next());
    EXPECT_EQ(e->GetCurrent(), nullptr);
    e->Destroy();
}

TEST(ClassFactory, EnumeratesInSignedIdentifierOrder) {
    Tw::CClassFactory factory;
    factory.Register(0x00000005, "Five", &TwTest::CreateSample);
    // As a signed number 0x80000000 is -2147483648, so "Negative" comes first, before 5 and
    // 2147483647; unsigned order would put it last.
    factory.Register(0x80000000, "Negative", &TwTest::CreateSample);
    factory.Register(0x7FFFFFFF, "Max", &TwTest::CreateSample);
    std::vector<std::string> names;
    Tw::IObjectEnumerator* e = factory.CreateEnumerator();
    while (e->Next()) {
        auto* creator = static_cast<Tw::IObjectCreator*>(e->GetCurrent()->CastToIdentifier(Tw::kIObjectCreatorId));
        ASSERT_NE(creator, nullptr);
        names.emplace_back(creator->GetClassName());
        // A registered function is wrapped in a CDefaultRuntimeClass, so the identifier seen here
        // is the wrapper's, not CSample's.
        EXPECT_EQ(e->GetCurrent()->GetClassIdentifier(), Tw::CDefaultRuntimeClass::kClassId);
    }
    EXPECT_FALSE(e->Next());
    e->Destroy();
    EXPECT_EQ(names, (std::vector<std::string>{"Negative", "Five", "Max"}));
}

TEST(ClassFactory, ExternalCreatorsRegisterAndUnregister) {
    Tw::CClassFactory factory;
    TwTest::CExternalCreator external(0x77);
    factory.Register(&external, 0);  // 0: the creator's own identifier
    EXPECT_EQ(factory.GetCreator(0x77), &external);
    EXPECT_EQ(factory.GetClassIDByName("TwTest::CExternal"), 0x77u);
    std::unique_ptr<Tw::IObject> made(factory.CreateObject(0x77));
    EXPECT_NE(made, nullptr);
    // The creator is a local declared after the factory and is destroyed before it, so it is taken
    // out while both exist.
    factory.Unregister(&external);
    EXPECT_EQ(factory.GetCreator(0x77), nullptr);

    // An entry the factory owns is not removed by Unregister.
    factory.Register(0x88, "Owned", &TwTest::CreateSample);
    Tw::IObject* owned = factory.GetCreator(0x88);
    factory.Unregister(owned);
    EXPECT_EQ(factory.GetCreator(0x88), owned);

    // Objects without the creator interface are ignored.
    CSample plain;
    // CSample inherits the null answer of IObject::CastToIdentifier, so 0x99 stays free.
    factory.Register(&plain, 0x99);
    EXPECT_EQ(factory.GetCreator(0x99), nullptr);
    factory.Register(nullptr, 0x99);
    factory.Unregister(nullptr);
}

// Thousands of classes, as the engine registers: every name and identifier
// is still found after the look-up tables have grown many times, names that
// differ only in their last character included.
TEST(ClassFactory, ManyClassesAreFoundByNameAndIdentifier) {
    Tw::CClassFactory factory;
    constexpr uint32_t kCount = 3000;
    const auto nameOf = [](uint32_t i) { return "Game::CClass" + std::to_string(i); };
    for (uint32_t i = 0; i < kCount; ++i) {
        // Even and odd indexes get different creators, so an entry answering for its neighbour
        // shows up in the class made.
        const Tw::CreateFunction create = i % 2 == 0 ? &TwTest::CreateSample : &TwTest::CreateOther;
        // The last identifier is 0x40000000 + 2999 * 7919 = 1097490905, so none wraps, repeats or
        // meets 0x7777.
        factory.Register(0x40000000u + i * 7919u, nameOf(i).c_str(), create);
    }
    TwTest::CExternalCreator external(0x7777);
    factory.Register(&external, 0);
    for (uint32_t i = 0; i < kCount; ++i) {
        const uint32_t id = 0x40000000u + i * 7919u;
        ASSERT_EQ(factory.GetClassIDByName(nameOf(i).c_str()), id) << nameOf(i);
        ASSERT_EQ(std::string(factory.GetClassName(id)), nameOf(i));
        std::unique_ptr<Tw::IObject> made(factory.CreateObject(id));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassIdentifier(), i % 2 == 0 ? CSample::kId : TwTest::COther::kId);
    }
    // One name is a prefix of all the generated ones, the other extends the registered
    // "Game::CClass300"; neither may match.
    EXPECT_EQ(factory.GetClassIDByName("Game::CClass"), 0u);
    EXPECT_EQ(factory.GetClassIDByName("Game::CClass30000"), 0u);
    EXPECT_EQ(factory.GetCreator(0x7777), &external);
    factory.Unregister(&external);
    EXPECT_EQ(factory.GetCreator(0x7777), nullptr);
    EXPECT_EQ(factory.CreateObject(0x7777), nullptr);
    EXPECT_EQ(factory.GetClassName(0x7777), nullptr);
    // An identifier given up may be registered again.
    factory.Register(0x7777, "Game::CAgain", &TwTest::CreateSample);
    // The rule that the first registration stays holds only while that entry exists.
    EXPECT_STREQ(factory.GetClassName(0x7777), "Game::CAgain");
    EXPECT_EQ(factory.GetClassIDByName("Game::CAgain"), 0x7777u);
}

TEST(ClassFactory, StaticRegistrationUsesTheQualifiedTypeName) {
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory, Tw::GetClassFactory());
    EXPECT_STREQ(factory->GetClassName(CSample::kId), "TwTest::CSample");
    EXPECT_EQ(factory->GetClassIDByName("TwTest::CSample"), CSample::kId);
    std::unique_ptr<Tw::IObject> made(factory->CreateObject(CSample::kId));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<CSample*>(made.get())->value, 7);
}

}  // namespace
