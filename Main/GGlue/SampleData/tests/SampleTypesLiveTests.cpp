// Every entity type of the sample data lives on the real logic: one entity
// of each type is made on a map of its own and the logic runs three hundred
// turns.  No type may be refused or deleted when it is made, name a class
// that the class factory does not know, or use a task list holding a task
// that has no handler on its entities, unless kNotYetLiving names it with
// the part of the system that will give it.  The table shrinks as those
// parts land: a row that nothing needs any more fails the test too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Animals/AnimalDen.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Xml/XmlDocument.h"

namespace GGlue::SampleData {
namespace {

// What keeps sample types from living yet: a class the data names that is
// not built, or a task type that no behavior of the type handles yet; each
// with the part of the system that will give it.
struct SNotYetLiving {
    const char* Name;     // the class or the task type
    const char* GivenBy;  // what will give it
};

const SNotYetLiving kNotYetLiving[] = {
    {"TASK_IDLE_IF_UNFIT", "the workers' needs and strikes"},
    {"TASK_GO_TO_IDLE_POSITION", "the workers' needs and strikes"},
    {"TASK_SET_BATTLE_IDLE_ANIM", "nothing yet: the soldiers' idle list names it, no behavior is meant to handle it"},
    {"TASK_IDLE_IN_FORMATION", "nothing yet: the soldiers' idle list names it, no behavior is meant to handle it"},
    {"TASK_TURN_TO_CONSTRUCTION_SITE", "nothing yet: the builders' lists name it, no behavior is meant to handle it"},
};

// Types only the walls' building makes, from a plan: made alone they build
// nothing and go at once.
const char* const kMadeFromPlansOnly[] = {"B_WallConstructionSite", "B_WallGateConstructionSite"};

// What one type of the data names and uses.
struct STypeUse {
    std::string Type;
    std::vector<std::string> Classes;     // the logic classes of the type and its behaviors
    std::set<uint32_t> Lists;             // the task lists its file (and a worker's workplace) names
    std::string Worker;                   // a building's worker type
    std::string WorkBuilding;             // a worker's workplace type
};

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const Tw::CIDManager& TaskListNames() {
    return *Tw::GetIDManagerByKey(EGL::CTaskListMgr::kTaskListNamesKey);
}

// Every leaf of the element that names a task list.
void CollectListNames(const Tw::SXmlNode& element, std::set<uint32_t>& lists) {
    for (const Tw::SXmlNode* child = element.firstChild; child != nullptr; child = child->nextSibling) {
        const std::string text = LeafText(*child);
        const uint32_t list = text.empty() ? 0 : TaskListNames().GetIDByName(text.c_str());
        if (list != 0) lists.insert(list);
        CollectListNames(*child, lists);
    }
}

STypeUse ReadTypeUse(const std::string& type) {
    STypeUse use;
    use.Type = type;
    ForEachXmlFile(GGlue::Testing::SampleSharedDataFolder(), "config/entities/" + LowerCase(type) + ".xml",
                   [&](const std::string&, const Tw::SXmlNode& root) {
                       if (const Tw::SXmlNode* logic = root.FindChild("Logic")) {
                           if (const Tw::SXmlNode* cls = logic->FindChild("Class")) use.Classes.push_back(LeafText(*cls));
                           if (const Tw::SXmlNode* worker = logic->FindChild("Worker")) use.Worker = LeafText(*worker);
                       }
                       if (const Tw::SXmlNode* behaviors = root.FindChild("Behaviors")) {
                           for (const Tw::SXmlNode* b = behaviors->firstChild; b != nullptr; b = b->nextSibling) {
                               const Tw::SXmlNode* logic = b->FindChild("Logic");
                               if (logic == nullptr) continue;
                               if (const Tw::SXmlNode* cls = logic->FindChild("Class")) use.Classes.push_back(LeafText(*cls));
                               if (const Tw::SXmlNode* work = logic->FindChild("WorkBuilding")) {
                                   use.WorkBuilding = LeafText(*work);
                               }
                           }
                       }
                       // The list a need provider names is run by its
                       // visitors, not by the provider; those a pack's
                       // territory names by the pack's members.
                       for (const Tw::SXmlNode* part = root.firstChild; part != nullptr; part = part->nextSibling) {
                           if (strcmp(part->name, "Behaviors") != 0) {
                               CollectListNames(*part, use.Lists);
                               continue;
                           }
                           for (const Tw::SXmlNode* b = part->firstChild; b != nullptr; b = b->nextSibling) {
                               const Tw::SXmlNode* logic = b->FindChild("Logic");
                               const Tw::SXmlNode* cls = logic != nullptr ? logic->FindChild("Class") : nullptr;
                               if (cls != nullptr && (LeafText(*cls).rfind("EGL::CNeedProvider", 0) == 0 ||
                                                      LeafText(*cls) == "EGL::CCarnivoreTerritoryBehavior")) {
                                   continue;
                               }
                               CollectListNames(*b, use.Lists);
                           }
                       }
                   });
    return use;
}

// The lists named by the lists, again and again.
void CloseOverLists(std::set<uint32_t>& lists) {
    auto* manager = dynamic_cast<EGL::CTaskListMgr*>(EGL::GetLogicPointers().TaskListManager);
    ASSERT_NE(manager, nullptr);
    std::vector<uint32_t> open(lists.begin(), lists.end());
    while (!open.empty()) {
        const uint32_t list = open.back();
        open.pop_back();
        const std::string name = TaskListNames().GetName(list).c_str();
        std::set<uint32_t> named;
        ForEachXmlFile(GGlue::Testing::SampleSharedDataFolder(), "config/tasklists/" + LowerCase(name) + ".xml",
                       [&](const std::string&, const Tw::SXmlNode& root) { CollectListNames(root, named); });
        for (const uint32_t next : named) {
            if (lists.insert(next).second) open.push_back(next);
        }
    }
}

class SampleTypesLiveTest : public CSampleLogicWorld {
protected:
    int32_t MapSide() const override { return 161; }

    // A found reason with the types it keeps from living.
    void Found(const std::string& reason, const std::string& type) { m_Found[reason].insert(type); }

    // The tasks of the list that have no handler on the entity.
    void CheckList(const EGL::CEntity& entity, const std::string& type, uint32_t list) {
        auto* manager = dynamic_cast<EGL::CTaskListMgr*>(EGL::GetLogicPointers().TaskListManager);
        const EGL::CTaskList* tasks = manager != nullptr ? manager->GetTaskList(list) : nullptr;
        if (tasks == nullptr) return;
        const Tw::CIDManager* taskTypes = Tw::GetIDManagerByKey(EGL::kTaskTypesIDManagerKey);
        for (uint32_t i = 0; i < tasks->GetTaskCount(); ++i) {
            const uint32_t task = tasks->GetTask(i)->TaskType;
            if (entity.HasTaskHandler(task)) continue;
            Found(taskTypes != nullptr && taskTypes->IsValidID(task) ? taskTypes->GetName(task).c_str()
                                                                      : std::to_string(task),
                  type + " (" + TaskListNames().GetName(list).c_str() + ")");
        }
    }

    std::map<std::string, std::set<std::string>> m_Found;
};

TEST_F(SampleTypesLiveTest, EveryTypeLivesButForWhatTheTableNames) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    ASSERT_NE(types, nullptr);
    std::map<std::string, STypeUse> uses;
    for (uint32_t id = 1, seen = 0; seen < types->GetNumberOfIDs() && id < 4096; ++id) {
        if (!types->IsValidID(id)) continue;
        ++seen;
        const std::string name = types->GetName(id).c_str();
        uses[name] = ReadTypeUse(name);
    }
    ASSERT_GT(uses.size(), 140u);
    // A worker uses the lists its workplace names for its work, its
    // building's construction and repairs.
    for (auto& [name, use] : uses) {
        if (!use.WorkBuilding.empty() && uses.count(use.WorkBuilding) != 0) {
            const std::set<uint32_t>& building = uses[use.WorkBuilding].Lists;
            use.Lists.insert(building.begin(), building.end());
        }
    }
    for (auto& [name, use] : uses) CloseOverLists(use.Lists);

    // One of each on a grid, a square kilometre apart.
    std::map<uint32_t, std::string> made;
    int32_t slot = 0;
    for (const auto& [name, use] : uses) {
        // A type naming a class that is not built yet is kept from living by
        // that class alone: the tasks its behavior would handle are not
        // looked at.
        bool classesBuilt = true;
        for (const std::string& cls : use.Classes) {
            if (Tw::GetClassFactory()->GetClassIDByName(cls.c_str()) != 0) continue;
            Found(cls, name);
            classesBuilt = false;
        }
        const float x = 800.0f + 1000.0f * static_cast<float>(slot % 15);
        const float y = 800.0f + 1000.0f * static_cast<float>(slot / 15);
        ++slot;
        if (std::find(std::begin(kMadeFromPlansOnly), std::end(kMadeFromPlansOnly), name) !=
            std::end(kMadeFromPlansOnly)) {
            continue;
        }
        const uint32_t id = Make(name.c_str(), x, y);
        if (id == 0) {
            Found("refused or deleted when made", name);
            continue;
        }
        if (!classesBuilt) continue;
        made[id] = name;
        // The lists a building's file names (its construction, repairs and
        // work) are run by the settlers who come to it, not by the building.
        if (EGL::CEntity::CastEntityToBuilding(Entity(id)) != nullptr) continue;
        // A den's lists are run by its animals.
        if (const auto* den = EntityAs<EGL::CDen>(id)) {
            const EGL::CDenProperties* props = den->GetDenProps();
            const uint32_t animal = props != nullptr ? Make(types->GetName(props->AnimalType).c_str(), x, y + 500.0f) : 0;
            if (animal == 0) {
                Found("a den without animals", name);
                continue;
            }
            for (const uint32_t list : use.Lists) CheckList(*Entity(animal), name, list);
            Entity(animal)->Delete(false);
            continue;
        }
        for (const uint32_t list : use.Lists) CheckList(*Entity(id), name, list);
    }
    // The lists they run, whoever starts them.
    std::map<uint32_t, std::set<uint32_t>> ran;
    for (int32_t turn = 0; turn < 300; ++turn) {
        Turns(1);
        for (const auto& [id, name] : made) {
            const EGL::CEntity* entity = Entity(id);
            const EGL::CTaskList* list = entity != nullptr ? entity->GetCurrentTaskList() : nullptr;
            if (list == nullptr || !ran[id].insert(list->GetNumber()).second) continue;
            // (Named by what it is now: a deleted entity's number may be
            // given again.)
            CheckList(*entity, types->GetName(entity->EntityType).c_str(), list->GetNumber());
        }
    }

    std::set<std::string> expected;
    for (const SNotYetLiving& row : kNotYetLiving) {
        if (row.Name[0] != '\0') expected.insert(row.Name);
    }
    for (const auto& [reason, which] : m_Found) {
        std::string list;
        for (const std::string& type : which) list += " " + type;
        EXPECT_EQ(expected.count(reason), 1u) << reason << " keeps these from living:" << list;
    }
    for (const std::string& reason : expected) {
        EXPECT_EQ(m_Found.count(reason), 1u) << reason << " keeps no sample type from living any more";
    }
}

}  // namespace
}  // namespace GGlue::SampleData
