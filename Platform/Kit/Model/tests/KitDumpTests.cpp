// The kitdump tool on a model the writer made, and on broken files.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Kit/Testing/SampleModels.h"

#include <gtest/gtest.h>

namespace {

// One finished run of the tool. The status is -1 when the tool did not end through a normal exit,
// a value no real exit status (0 to 255) can take.
struct DumpRun {
    int status;
    std::string out;
    std::string err;
};

// Gives an empty string for a file that can't be opened, since the failed stream is at its end
// from the start.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the tool through the shell and waits for it. The single quotes keep blanks in paths
// together, so a path must not hold a single quote itself. Both output files are emptied by the
// redirection, which lets one folder serve several runs.
DumpRun RunKitDump(const std::string& folder, const std::string& model) {
    const std::string out = folder + "/out.txt", err = folder + "/err.txt";
    const std::string command = std::string(TW_KITDUMP) + " '" + model + "' >'" + out + "' 2>'" + err + "'";
    const int status = system(command.c_str());
    return DumpRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the tool opens it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class KitDump : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the six X at the end and overwrites them in place, so the folder has its
        // final name only after the next line.
        folder = ::testing::TempDir() + "tw_kitdump_XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

TEST_F(KitDump, PrintsFramesHierarchyAtomicsTexturesAndUserData) {
    const std::string model = folder + "/sample.dff";
    WriteBytes(model, Platform::Kit::Testing::SampleModelBytes());
    const DumpRun run = RunKitDump(folder, model);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    const char* lines[] = {
        "frames: 3\n",
        "  [0] parent -1 \"Root\" node -1 pos (0, 0, 0)\n",
        "  [1] parent 0 \"Body\" node 5 pos (0, 0, 50)\n",
        "  [2] parent 1 \"Flag\" node 120 pos (10, 0, 200)\n",
        "hierarchy: frame 0, flags 0x1000, 2 nodes\n",
        "  node 1: id 120, index 1, flags 0x1, frame 2\n",
        "atomics: 3\n",
        "  atomic 0: frame 1, geometry 0, 4 vertices, 2 triangles, 2 materials, flags 0x05, pipeline default\n",
        "    material 0: colour (200, 190, 180, 255), texture \"wall\" mask \"wallmask\"\n",
        ("    material 1: colour (30, 60, 200, 128), texture \"water\", effect texture \"detail\", material effect 3, "
         "uv animation \"flow\", uv animation \"ripple\" (dual)\n"),
        "  atomic 1: frame 1, geometry 1, 3 vertices, 1 triangles, 1 materials, flags 0x04, pipeline skin\n",
        "    skin: 2 bones, 2 used, 2 weights a vertex, 1 batches\n",
        "  atomic 2: frame 2, geometry 1, 3 vertices, 1 triangles, 1 materials, flags 0x0C, pipeline default\n",
        "    emitter 0: 64 particles, flags 0x18, texture \"spark\", blend 5 2\n",
        "  frame 2 \"3dsmax User Properties\": effect=SimpleObject\n",
        "  frame 2 \"3dsmax User Properties\": alphablendmode = onepass\n",
        "  frame 1 \"weights\": -2.25\n",
        "  geometry 0 \"lod\": 3\n",
        "textures: \"detail\" \"settler\" \"spark\" \"wall\" \"water\"\n",
    };
    // Looks for each line on its own, so neither the order nor extra lines matter. The newline in
    // each text pins the end of the line.
    for (const char* line : lines) EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
}

TEST_F(KitDump, ABrokenFileGivesOneLineAndExitStatusOne) {
    std::vector<uint8_t> bytes = Platform::Kit::Testing::SampleModelBytes();
    bytes.resize(bytes.size() / 2);
    const std::string cut = folder + "/cut.dff";
    WriteBytes(cut, bytes);
    WriteBytes(folder + "/empty.dff", {});
    // Three ways to fail: a model cut in half, a file of no bytes and a path that was never
    // written.
    for (const std::string& model : {cut, folder + "/empty.dff", folder + "/missing.dff"}) {
        SCOPED_TRACE(model);
        const DumpRun run = RunKitDump(folder, model);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty()) << run.out;
        const std::string prefix = "kitdump: " + model + ": ";
        // Searching backwards from position 0 can match only there, so this is a test for the
        // start of the text.
        EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
        // Asks for at least one character of message besides the newline. It also covers empty
        // output, for which both sides of the next check would wrap to the same value.
        EXPECT_GT(run.err.size(), prefix.size() + 1);
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // one line
    }
}

}  // namespace
