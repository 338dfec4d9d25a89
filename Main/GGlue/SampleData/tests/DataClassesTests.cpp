// Every class the game data names is a class of the kind its place asks for
// (DataClasses.csv): an entity type's logic part names an entity props class
// and an entity class, a behavior a behavior props class and a behavior
// class, an effect an effect class (not a props class), a task an argument
// class.  An entity, behavior or effect class gets the props class it needs
// (or a subclass): buildings, settlers, resources and animals name their own
// props classes.  For the classes built already, the class factory knows them
// under the table's identifier and makes objects of the right kind.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/GoodDisplayProps.h"
#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"
#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/DamageClassProps.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/TaskCategoryProps.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "GGlue/OnScreenIcons/OnScreenIconProps.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Xml/XmlDocument.h"

namespace {

using namespace GGlue::SampleData;
using GGlue::Testing::SampleSharedDataFolder;

// Where a class name stands and the kind of class it must be: the element
// that names it (its parent's and its own name) and whether the name is the
// element's "classname" attribute or its "Class" child.
struct SClassPlace {
    const char* parent;
    const char* element;
    // An element can name two classes at once, and this flag tells them apart: true for its
    // "classname" attribute, false for its "Class" child.
    bool attribute;
    // Must be spelt as in the kind column that ReadDataClasses returns, since the two are compared
    // as plain text.
    const char* kind;
};

// Each kind here must turn up at least once in the sample data, or the first test fails at its
// end. The two "task-args" rows share one count, so a hit on either satisfies both. A half listed
// with true only, such as a good's, may not have a "Class" child.
const SClassPlace kClassPlaces[] = {
    {"root", "Logic", true, "entity-props"},
    {"root", "Logic", false, "entity"},
    {"root", "Display", true, "display-props"},
    {"root", "Display", false, "display-entity"},
    {"Behavior", "Logic", true, "behavior-props"},
    {"Behavior", "Logic", false, "behavior"},
    {"Behavior", "Display", true, "display-behavior-props"},
    {"Behavior", "Display", false, "display-behavior"},
    {"Effect", "Logic", true, "effect-props"},
    {"Effect", "Logic", false, "effect"},
    {"Effect", "Display", true, "display-effect-props"},
    {"Effect", "Display", false, "display-effect"},
    {"Good", "Logic", true, "good-props"},
    {"Good", "Display", true, "display-good-props"},
    {"DamageClass", "Logic", true, "damage-class-props"},
    {"Category", "Logic", true, "task-category-props"},
    {"OnScreenIcons", "Icon", true, "icon-props"},
    {"BannersPerUpgrade", "Banner", true, "banner-props"},
    {"KnightModels", "Mapping", true, "knight-model-props"},
    {"Tasks", "Task", true, "task-args"},
    {"OnAbort", "Task", true, "task-args"},
};

// Matches the immediate parent and the element by exact, case-sensitive text. "Behavior", "Logic"
// with true gives the "behavior-props" row, with false the "behavior" row; a combination without a
// row gives null, which the caller must handle.
const SClassPlace* ClassPlaceOf(const char* parent, const char* element, bool attribute) {
    for (const SClassPlace& place : kClassPlaces) {
        if (strcmp(place.parent, parent) == 0 && strcmp(place.element, element) == 0 &&
            place.attribute == attribute) {
            return &place;
        }
    }
    return nullptr;
}

// True when the class is the wanted one or derives from it by the table.
bool ClassIsA(const std::map<std::string, SDataClass>& classes, std::string name, const std::string& wanted) {
    // Follows the base column upwards from the class itself. A class without a base leaves the
    // name empty and ends the walk, and the limit of 16 names ends it even if the table held a
    // cycle.
    for (int depth = 0; depth < 16 && !name.empty(); ++depth) {
        // Compared before the lookup, so a class counts as itself even when the table has no entry
        // for it.
        if (name == wanted) return true;
        auto found = classes.find(name);
        if (found == classes.end()) return false;
        name = found->second.base;
    }
    return false;
}

// One logic or display half: the props class and the class it names.
struct SClassHalf {
    // Text of the "classname" attribute; empty when the attribute is missing.
    std::string props;
    // Text of the "Class" child; empty when there is none, and then no props class is demanded.
    std::string cls;
};

// Walks each XML tree of the shared data, looks up the place of each class name it meets and
// compares the kind the place asks for with the kind the table gives that class. Failures are
// collected rather than stopping the walk, so one run lists them together.
TEST(DataClasses, EveryClassTheDataNamesIsOfTheKindItsPlaceAsks) {
    const std::map<std::string, SDataClass> classes = ReadDataClasses();
    std::map<std::string, uint32_t> perKind;
    ForEachXmlFile(SampleSharedDataFolder(), [&](const std::string& file, const Tw::SXmlNode& root) {
        // A std::function, because the lambda calls itself by name; it captures itself by
        // reference and so must stay alive while the walk runs.
        std::function<void(const Tw::SXmlNode&)> walk = [&](const Tw::SXmlNode& node) {
            for (const Tw::SXmlNode* child = node.firstChild; child != nullptr; child = child->nextSibling) {
                // Holds at most two names, each with its attribute flag. Under "Behavior", a
                // "Logic" element with classname X and a "Class" child Y gives (true, X), checked
                // as "behavior-props", and (false, Y), checked as "behavior".
                std::vector<std::pair<bool, std::string>> names;
                if (const char* attribute = child->FindAttribute("classname")) names.emplace_back(true, attribute);
                if (const Tw::SXmlNode* cls = child->FindChild("Class")) names.emplace_back(false, LeafText(*cls));
                for (const auto& [attribute, name] : names) {
                    const SClassPlace* place = ClassPlaceOf(node.name, child->name, attribute);
                    if (place == nullptr) {
                        // A class name in an unlisted place is a failure, not something to skip,
                        // so new places in the data need a row in kClassPlaces. The element's
                        // children are still walked.
                        ADD_FAILURE() << file << ": " << name << " in <" << node.name << "><" << child->name
                                      << ">, a place no rule knows";
                        continue;
                    }
                    auto known = classes.find(name);
                    if (known == classes.end()) {
                        ADD_FAILURE() << file << ": " << name << " is no class the data may name";
                    } else {
                        EXPECT_EQ(known->second.kind, place->kind) << file << ": " << name;
                        // Counts by the kind the place asks for, even when the class turned out to
                        // be of another kind: it measures which places were reached, not which
                        // were right.
                        ++perKind[place->kind];
                    }
                }
                walk(*child);
            }
        };
        walk(root);
    });
    // Indexing creates a zero entry for a kind that was never met, so a missing kind fails here
    // instead of passing unnoticed.
    for (const SClassPlace& place : kClassPlaces) EXPECT_GT(perKind[place.kind], 0u) << place.kind;
}

TEST(DataClasses, EntityBehaviorAndEffectClassesGetThePropsClassTheyNeed) {
    const std::map<std::string, SDataClass> classes = ReadDataClasses();
    // Accepts null, so the result of FindChild can be passed straight in; a missing element gives
    // two empty names.
    auto half = [](const Tw::SXmlNode* element) {
        SClassHalf result;
        if (element != nullptr) {
            if (const char* props = element->FindAttribute("classname")) result.props = props;
            if (const Tw::SXmlNode* cls = element->FindChild("Class")) result.cls = LeafText(*cls);
        }
        return result;
    };
    // Returns early when no class is named or the class needs no particular props class. The
    // ASSERT leaves just this lambda, so the remaining elements are still checked.
    auto check = [&](const std::string& file, const SClassHalf& h) {
        if (h.cls.empty()) return;
        auto cls = classes.find(h.cls);
        ASSERT_NE(cls, classes.end()) << file << ": " << h.cls;
        if (cls->second.needs.empty()) return;
        // A missing "classname" arrives as an empty name, for which ClassIsA is false, so leaving
        // out a needed props class fails too.
        EXPECT_TRUE(ClassIsA(classes, h.props, cls->second.needs))
            << file << ": " << h.cls << " needs " << cls->second.needs << ", the data gives " << h.props;
    };
    uint32_t types = 0;
    uint32_t effects = 0;
    ForEachXmlFile(SampleSharedDataFolder(), [&](const std::string& file, const Tw::SXmlNode& root) {
        // With a start position of 0, rfind can match only at the beginning, which makes this a
        // prefix test.
        if (file.rfind("config/entities/", 0) == 0) {
            ++types;
            const SClassHalf logic = half(root.FindChild("Logic"));
            EXPECT_FALSE(logic.cls.empty()) << file << " names no entity class";
            check(file, logic);
            if (const Tw::SXmlNode* behaviors = root.FindChild("Behaviors")) {
                for (const Tw::SXmlNode* b = behaviors->firstChild; b != nullptr; b = b->nextSibling) {
                    // A behavior without a logic half, or without a class in it, passes here,
                    // unlike the entity itself and the effects, which must name one.
                    check(file, half(b->FindChild("Logic")));
                }
            }
        }
        if (const Tw::SXmlNode* list = root.FindChild("Effects")) {
            for (const Tw::SXmlNode* e = list->firstChild; e != nullptr; e = e->nextSibling) {
                ++effects;
                for (const char* part : {"Logic", "Display"}) {
                    const SClassHalf h = half(e->FindChild(part));
                    EXPECT_FALSE(h.cls.empty()) << file << ": effect " << e->FindAttribute("id") << " " << part;
                    check(file, h);
                }
            }
        }
    });
    // Lower bounds that keep the test from passing on nothing, for example if the folder prefix or
    // the "Effects" element no longer matched.
    EXPECT_GT(types, 100u);
    EXPECT_GT(effects, 10u);

    // The table's own chains: buildings, settlers, resources and animals
    // need their props classes, which derive from the entity props.
    for (const auto& [entity, props] : std::map<std::string, std::string>{
             {"EGL::CBuilding", "EGL::CBuildingProps"},
             {"EGL::CCastle", "EGL::CCastleProps"},
             {"EGL::CSettler", "EGL::CSettlerProps"},
             {"EGL::CThief", "EGL::CThiefProps"},
             {"EGL::CResourceDoodad", "EGL::CResourceDoodadProperties"},
             {"EGL::CAnimal", "EGL::CAnimalProps"},
             {"EGL::CWallGate", "EGL::CWallGateProps"}}) {
        // The at() call throws when the table lacks the entity class, which fails the test.
        EXPECT_EQ(classes.at(entity).needs, props);
        EXPECT_TRUE(ClassIsA(classes, props, "EGL::CEntityProps")) << props;
    }
    EXPECT_TRUE(ClassIsA(classes, "EGL::CCastleProps", "EGL::CBuildingProps"));
    // Siblings do not satisfy each other, and on the next line a base class does not stand in for
    // the subclass that is asked for.
    EXPECT_FALSE(ClassIsA(classes, "EGL::CSettlerProps", "EGL::CBuildingProps"));
    EXPECT_FALSE(ClassIsA(classes, "EGL::CEntityProps", "EGL::CSettlerProps"));
}

// Builds a map from task type to argument class out of the looked-up names, then holds the
// "classname" of each task in the task list files against it. A subclass of the listed argument
// class is accepted.
TEST(DataClasses, TasksNameTheArgumentClassOfTheirTaskType) {
    const std::map<std::string, SDataClass> classes = ReadDataClasses();
    std::map<std::string, std::string> argumentClass;
    for (const SLookedUpName& entry : ReadLookedUpNames()) {
        if (entry.kind == "task-type") argumentClass[entry.name] = entry.detail;
    }
    uint32_t tasks = 0;
    ForEachXmlFile(SampleSharedDataFolder(), [&](const std::string& file, const Tw::SXmlNode& root) {
        if (file.rfind("config/tasklists/", 0) != 0) return;
        std::function<void(const Tw::SXmlNode&)> walk = [&](const Tw::SXmlNode& node) {
            for (const Tw::SXmlNode* child = node.firstChild; child != nullptr; child = child->nextSibling) {
                // Tested at any depth, so tasks under "OnAbort" are checked like those under
                // "Tasks".
                if (strcmp(child->name, "Task") == 0) {
                    ++tasks;
                    const Tw::SXmlNode* type = child->FindChild("TaskType");
                    // Needed before the dereference below. Inside the lambda it ends just the walk
                    // of the current parent, so later siblings are skipped while the outer levels
                    // go on.
                    ASSERT_NE(type, nullptr) << file;
                    const char* cls = child->FindAttribute("classname");
                    ASSERT_NE(cls, nullptr) << file;
                    auto wanted = argumentClass.find(LeafText(*type));
                    ASSERT_NE(wanted, argumentClass.end()) << file << ": " << LeafText(*type);
                    EXPECT_TRUE(ClassIsA(classes, cls, wanted->second))
                        << file << ": " << LeafText(*type) << " takes " << wanted->second << ", not " << cls;
                }
                walk(*child);
            }
        };
        walk(root);
    });
    EXPECT_GT(tasks, 100u);
}

// The root class of the built classes of a kind, as a test of an object.
const std::map<std::string, std::function<bool(Tw::IObject*)>>& ClassKindTests() {
    // Built on the first call and shared by later ones. The keys are kinds from the class table;
    // "display-entity", "display-behavior" and "display-effect" have no entry, so a built class of
    // one of these would fail the factory test until a cast is added.
    static const std::map<std::string, std::function<bool(Tw::IObject*)>> tests = {
        {"entity", [](Tw::IObject* o) { return dynamic_cast<EGL::CEntity*>(o) != nullptr; }},
        {"behavior", [](Tw::IObject* o) { return dynamic_cast<EGL::CBehavior*>(o) != nullptr; }},
        {"effect", [](Tw::IObject* o) { return dynamic_cast<EGL::CEffect*>(o) != nullptr; }},
        {"entity-props", [](Tw::IObject* o) { return dynamic_cast<EGL::CEntityProps*>(o) != nullptr; }},
        {"behavior-props", [](Tw::IObject* o) { return dynamic_cast<EGL::CBehaviorProps*>(o) != nullptr; }},
        {"effect-props", [](Tw::IObject* o) { return dynamic_cast<EGL::CEffectProps*>(o) != nullptr; }},
        {"display-props", [](Tw::IObject* o) { return dynamic_cast<ED::CEntityProps*>(o) != nullptr; }},
        {"display-behavior-props", [](Tw::IObject* o) { return dynamic_cast<ED::CBehaviorProps*>(o) != nullptr; }},
        {"display-effect-props", [](Tw::IObject* o) { return dynamic_cast<ED::CEffectProps*>(o) != nullptr; }},
        {"good-props", [](Tw::IObject* o) { return dynamic_cast<EGL::CGoodProps*>(o) != nullptr; }},
        {"display-good-props", [](Tw::IObject* o) { return dynamic_cast<ED::CDisplayGoodProps*>(o) != nullptr; }},
        {"damage-class-props", [](Tw::IObject* o) { return dynamic_cast<EGL::CDamageClassProps*>(o) != nullptr; }},
        {"task-category-props",
         [](Tw::IObject* o) { return dynamic_cast<EGL::CTaskCategoryProps*>(o) != nullptr; }},
        {"icon-props", [](Tw::IObject* o) { return dynamic_cast<GGUI::COnScreenIconProps*>(o) != nullptr; }},
        {"banner-props", [](Tw::IObject* o) { return dynamic_cast<ED::CBannerProps*>(o) != nullptr; }},
        {"knight-model-props", [](Tw::IObject* o) { return dynamic_cast<ED::CKnightModelProps*>(o) != nullptr; }},
        {"task-args", [](Tw::IObject* o) { return dynamic_cast<EGL::CTaskArgs*>(o) != nullptr; }},
    };
    return tests;
}

// Asks the factory for each class of the table by name, creates one object of those it knows, and
// checks identifier and kind on the live object.
TEST(DataClasses, BuiltClassesAreFactoryMadeUnderTheirIdentifierAndOfTheirKind) {
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    uint32_t built = 0;
    for (const auto& [name, entry] : ReadDataClasses()) {
        const uint32_t id = factory->GetClassIDByName(name.c_str());
        if (id == 0) continue;  // not built yet
        ++built;
        EXPECT_EQ(id, entry.identifier) << name;
        // The test owns the object, which is deleted at the end of each pass.
        std::unique_ptr<Tw::IObject> object(factory->CreateObject(id));
        ASSERT_NE(object, nullptr) << name;
        // Checked besides the factory's identifier, because the object reports its own and the two
        // could differ.
        EXPECT_EQ(object->GetClassIdentifier(), entry.identifier) << name;
        auto test = ClassKindTests().find(entry.kind);
        // Comparing iterators from separate calls works because ClassKindTests returns a reference
        // to one static map; returning a copy would break it.
        ASSERT_NE(test, ClassKindTests().end()) << name << " is built, but its kind " << entry.kind << " has no test";
        EXPECT_TRUE(test->second(object.get())) << name << " is no " << entry.kind;
        // And of no other kind that has a test.
        for (const auto& [kind, other] : ClassKindTests()) {
            // The root classes must stay disjoint: a logic props class that also derived from a
            // display props root would pass its own cast but fail here.
            if (kind != entry.kind) {
                EXPECT_FALSE(other(object.get())) << name << " is also a " << kind;
            }
        }
    }
    // Unknown classes are skipped above, so without this bound a factory that knew none of the
    // names would pass.
    EXPECT_GE(built, 12u);
}

}  // namespace
