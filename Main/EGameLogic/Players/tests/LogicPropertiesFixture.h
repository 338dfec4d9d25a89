#pragma once
// Logic properties for tests, read from a small "Config\Logic.xml" body:
// every required member with a neutral value, then the given elements.
// The ID managers the rules name (entity types, entity categories, goods,
// upgrade categories, buff types and categories, needs, task lists,
// animations) are registered for the fixture's life when missing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Props/LogicProperties.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace PlayersTest {

class CRulesIDManagers {
public:
    static constexpr uint32_t kEntityTypes = 0x68D5322Du;
    static constexpr uint32_t kEntityCategories = 0x6C908ECDu;
    static constexpr uint32_t kGoods = 0xD9EDD2FDu;
    static constexpr uint32_t kUpgradeCategories = 0x644B28E4u;
    static constexpr uint32_t kBuffTypes = 0x77890955u;
    static constexpr uint32_t kBuffCategories = 0x63D47625u;
    static constexpr uint32_t kNeeds = 0x2EC2AC65u;
    static constexpr uint32_t kTaskLists = 0x044356DDu;
    static constexpr uint32_t kAnimations = 0xA0773D5Du;

    CRulesIDManagers() {
        for (uint32_t key : {kEntityTypes, kEntityCategories, kGoods, kUpgradeCategories, kBuffTypes, kBuffCategories,
                             kNeeds, kTaskLists, kAnimations}) {
            if (Tw::GetIDManagerByKey(key) == nullptr) m_Owned.push_back(std::make_unique<Tw::CIDManager>(key));
        }
    }
    static Tw::CIDManager& Get(uint32_t key) { return *Tw::GetIDManagerByKey(key); }

private:
    std::vector<std::unique_ptr<Tw::CIDManager>> m_Owned;
};

// The rules of a Logic.xml holding the required members and the body.
inline std::unique_ptr<EGL::CLogicProperties> MakeLogicProperties(const std::string& body) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>";
    const Tw::SMemberDescriptor* entry = EGL::CLogicProperties::GetMemberTable().GetTable() + 1;
    for (; entry->kind != Tw::MemberKindEnd; ++entry) {
        if ((entry->flags & Tw::SerializationFlagOptional) != 0) continue;
        const std::string name = entry->name;
        if (body.find("<" + name + ">") != std::string::npos) continue;
        const char* value = entry->kind == Tw::MemberKindID ? "" : entry->kind == Tw::MemberKindBool ? "false" : "0";
        xml += "<" + name + ">" + value + "</" + name + ">";
    }
    xml += body;
    if (body.find("<FoWTransitionDurationInSeconds>") == std::string::npos) {
        xml += "<FoWTransitionDurationInSeconds>1</FoWTransitionDurationInSeconds>";
    }
    if (body.find("<TaxCollectionFrequencyInMinutes>") == std::string::npos) {
        xml += "<TaxCollectionFrequencyInMinutes>1</TaxCollectionFrequencyInMinutes>";
    }
    xml += "</root>";
    Tw::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    stream.SetPosition(0);
    auto rules = std::make_unique<EGL::CLogicProperties>();
    Tw::LoadObjectFromStream(rules.get(), stream, "root");
    return rules;
}

}  // namespace PlayersTest
