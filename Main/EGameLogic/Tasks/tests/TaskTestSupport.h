#pragma once
// A fixture for the task tests: the ID managers of every vocabulary task
// arguments name (with a few names each), a task-list manager (the
// task-type ID manager), task-list files in memory, and helpers that write
// and read objects in the XML and binary forms.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Serialization/tests/InMemoryFileSystem.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace TaskTest {

class CTaskFixture : public ::testing::Test {
protected:
    void SetUp() override {
        struct SVocabulary {
            uint32_t Key;
            std::vector<const char*> Names;
        };
        const SVocabulary vocabularies[] = {
            {0xA0773D5Du, {"U_Walk", "U_Work", "U_Idle"}},        // animations
            {0xE2E1812Du, {"Walk", "Work", "Idle"}},              // animation categories
            {0x94849E7Du, {"FX_Smoke", "FX_Dust"}},               // effect types
            {0xDBC9684Du, {"SND_Hammer", "SND_Saw"}},             // sounds
            {0x68D5322Du, {"U_Worker", "B_Mill"}},                // entity types
            {0x6C908ECDu, {"Worker", "Building"}},                // entity categories
            {0xD9EDD2FDu, {"G_Wood", "G_Stone"}},                 // goods
            {0xAF65A62Du, {"GC_Food"}},                           // good categories
            {0xC861F72Du, {"M_Cart"}},                            // models
            {0xFAEF7D2Du, {"ATTACHMENT_WORKER_WORKPLACE"}},       // attachment types
            {0xA7159DFDu, {"TaskTypeInvalid", "TaskTypeArrive"}}, // history task types
            {0x5D3FBE55u, {"LogTypeUnknown", "LogTypeWork"}},     // logger task types
            {0x32491EC5u, {"TC_Idle", "TC_Work"}},                // task categories
            {0x044356DDu, {}},                                    // task lists (from the list file)
        };
        for (const SVocabulary& vocabulary : vocabularies) {
            m_IDManagers.push_back(std::make_unique<Tw::CIDManager>(vocabulary.Key, "Test"));
            for (const char* name : vocabulary.Names) m_IDManagers.back()->RegisterID(name);
        }
        m_Files.files["Config\\TLList.xml"] =
            "<?xml version=\"1.0\"?><root><TaskList>TL_IDLE</TaskList><TaskList>TL_WORK</TaskList>"
            "<TaskList Value=\"7\">TL_SEVEN</TaskList><TaskList>TL_MISSING</TaskList></root>";
        m_Files.files["Config\\TLListEx.xml"] = "<?xml version=\"1.0\"?><root><TaskList>TL_EX</TaskList></root>";
        Tw::LoadIDManagerFile(TaskLists(), m_Files, "Config\\TLList.xml", "TaskList");
        Tw::LoadIDManagerFile(TaskLists(), m_Files, "Config\\TLListEx.xml", "TaskList");
        m_Manager = std::make_unique<EGL::CTaskListMgr>(&m_Files);
    }
    void TearDown() override {
        m_Manager.reset();
        m_IDManagers.clear();
    }

    static Tw::CIDManager* IDs(uint32_t key) { return Tw::GetIDManagerByKey(key); }
    static Tw::CIDManager* TaskLists() { return IDs(0x044356DDu); }

    // A task-list file with the children of root.
    void SetList(const std::string& name, const std::string& children) {
        m_Files.files["Config\\TaskLists\\" + name + ".xml"] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>" + children + "</root>";
    }

    // An object written in a form (XML or binary) under "Task".
    static std::string Write(Tw::IObject* object, uint32_t mode) {
        Tw::CMemoryStream stream;
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        writer->WriteObject(object, "Task", 0);
        writer->EndOfBlock();
        writer->Finish();
        return Tw::Testing::StreamText(stream);
    }
    // The object stored under "Task" in bytes of any form.
    template <class T>
    static std::unique_ptr<T> Read(const std::string& bytes) {
        std::unique_ptr<Tw::CMemoryStream> stream = Tw::Testing::StreamWith(bytes);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        std::unique_ptr<Tw::IObject> object(reader->ReadNewObject("Task", 0));
        reader->EndOfBlock();
        auto* typed = dynamic_cast<T*>(object.get());
        if (typed != nullptr) object.release();
        return std::unique_ptr<T>(typed);
    }
    // A task element read as XML.
    template <class T>
    static std::unique_ptr<T> ReadXml(const std::string& taskElement) {
        return Read<T>("<?xml version=\"1.0\"?><root>" + taskElement + "</root>");
    }

    TwTest::CInMemoryFileSystem m_Files;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_IDManagers;
    std::unique_ptr<EGL::CTaskListMgr> m_Manager;
};

}  // namespace TaskTest
