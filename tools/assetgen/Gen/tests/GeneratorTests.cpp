// The generator as a program: two separate runs give byte-identical data,
// the build's Data folder is what it writes, failures stop it with the path
// and reason; and the pieces it is made of (paths, manifest, output).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Gen/AssetSet.h"
#include "Gen/Manifest.h"
#include "Gen/Output.h"
#include "Gen/Recipes.h"
#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"

namespace {

namespace fs = std::filesystem;
using namespace AssetGen;

// Outcome of one run: the exit code, or -1 when the pipe could not be opened or the process ended
// by a signal, together with what it printed. No test expects -1, so such an end can't pass for
// one of the wanted codes 0, 1 and 2.
struct RunResult {
    int status;
    std::string output;
};

// Wraps a word in single quotes for the shell. A quote inside the word closes the quoting, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s' and reaches the program as one
// argument.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the generator as a process of its own, after `setup` (shell words
// run first: a folder change, environment variables).
RunResult RunAssetGen(const std::string& arguments, const std::string& setup = "") {
    // `setup` is pasted straight in front of the program, so it must end in a space or the first
    // quote would join its last word. `arguments` goes in unquoted, which leaves it to callers to
    // put Quote round each path. Error text is folded into standard output because popen reads
    // only that one stream.
    const std::string command = setup + Quote(TW_ASSETGEN) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, "popen failed"};
    // The pipe is read to its end before pclose, so a run that prints more than the pipe holds
    // can't block while this side waits for it to finish.
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    // The exit code is only meaningful after a normal exit, hence the WIFEXITED test first.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The hand-kept input files, passed to the generator as --source.
std::string SourceData() { return std::string(TW_SOURCE_DIR) + "/Data"; }

// A folder of its own for one test, made on construction and deleted with everything in it when
// the test's scope ends, also when an ASSERT returns early.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string. m_Path is set only on success and otherwise stays empty.
        std::string pattern = (fs::temp_directory_path() / "assetgen-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
    }
    ~TempFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// Every regular file below `folder`, by its path relative to it.
std::map<std::string, std::vector<uint8_t>> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Keys use forward slashes, as manifest entries do, so the two can be looked up in each
        // other. Folders get no entry, so an empty one makes no difference to a comparison.
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).generic_string()] = ReadWholeFile(entry.path());
    }
    return files;
}

// Reads the manifest of an output folder. A parse error is recorded with EXPECT, since ASSERT
// can't be used in a function that returns a value; the caller then goes on with whatever entries
// were filled in.
std::vector<SManifestEntry> ManifestOf(const fs::path& folder) {
    const std::vector<uint8_t> bytes = ReadWholeFile(folder / kManifestName);
    std::vector<SManifestEntry> entries;
    std::string error;
    EXPECT_TRUE(ReadManifest(std::string(bytes.begin(), bytes.end()), &entries, &error)) << error;
    return entries;
}

// ------------------------------------------------------------------ the program
TEST(AssetGenProgram, TwoSeparateRunsWriteIdenticalFiles) {
    // The runs differ in everything that must not matter: the time (a second
    // apart, in time zones 26 hours apart), the current folder, the output
    // folder's name, where memory lies, and what fresh heap memory holds
    // (the sanitizer fills it with another byte), so neither time stamps nor
    // pointer order nor unset bytes can come out the same by chance.
    TempFolder first, second;
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already in the environment are kept and the fill settings appended after a colon,
    // the separator ASAN_OPTIONS uses. With none set the string stays empty, so the list doesn't
    // start with a stray colon.
    const std::string options = asan != nullptr && asan[0] != '\0' ? std::string(asan) + ":" : "";
    // The folder change and the variables apply only to the shell popen starts, so the test
    // process keeps its own. The fill bytes 190 and 17 differ between the runs, and the size limit
    // of 268435456 bytes (256 MiB) lets large blocks be filled as well, not just their first part.
    const RunResult a = RunAssetGen("--source " + Quote(SourceData()) + " --out " + Quote(first.Path() / "Data"),
                                    "cd " + Quote(first.Path()) + " && TZ=Pacific/Kiritimati ASAN_OPTIONS=" +
                                        Quote(options + "malloc_fill_byte=190:max_malloc_fill_size=268435456") + " ");
    ASSERT_EQ(a.status, 0) << a.output;
    // Longer than one second, so even a time stamp kept in whole seconds would differ between the
    // runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const RunResult b = RunAssetGen("--source " + Quote(SourceData()) + " --out " + Quote(second.Path() / "Out"),
                                    "cd / && TZ=Pacific/Pago_Pago ASAN_OPTIONS=" +
                                        Quote(options + "malloc_fill_byte=17:max_malloc_fill_size=268435456") + " ");
    ASSERT_EQ(b.status, 0) << b.output;
    // It says what it did and how long each family took.
    EXPECT_NE(a.output.find("files generated"), std::string::npos) << a.output;
    EXPECT_NE(a.output.find("textures "), std::string::npos) << a.output;

    const auto filesA = FilesBelow(first.Path() / "Data");
    const auto filesB = FilesBelow(second.Path() / "Out");
    // Equal counts together with every path of the first run being found in the second mean that
    // both hold the same set of paths; the loop alone would miss extra files in the second.
    ASSERT_EQ(filesA.size(), filesB.size());
    for (const auto& [path, bytes] : filesA) {
        const auto other = filesB.find(path);
        ASSERT_NE(other, filesB.end()) << path;
        // Compared inside EXPECT_TRUE so that a mismatch prints the path and not two whole files
        // as byte lists.
        EXPECT_TRUE(bytes == other->second) << path << " differs between the runs";
    }
    // The manifest lists exactly the other files, with their sizes and CRCs.
    const std::vector<SManifestEntry> manifest = ManifestOf(first.Path() / "Data");
    // The manifest has no entry for itself, so the folder holds exactly one file more than it
    // lists.
    ASSERT_EQ(manifest.size() + 1, filesA.size());
    size_t generated = 0;
    for (const SManifestEntry& entry : manifest) {
        const auto file = filesA.find(entry.Path);
        ASSERT_NE(file, filesA.end()) << entry.Path;
        EXPECT_EQ(entry.Size, file->second.size()) << entry.Path;
        // The CRC is worked out again from the bytes on disk, so an entry that describes other
        // contents than those written shows up here.
        EXPECT_EQ(entry.Crc, Crc32(file->second)) << entry.Path;
        generated += entry.Origin == EOrigin::Generated ? 1 : 0;
    }
    // Lower bounds and not exact counts, so new assets don't break the test, while a run that lost
    // its recipes or its copied files does.
    EXPECT_GT(generated, 8u);
    EXPECT_GT(manifest.size() - generated, 100u);  // the source data's files
}

TEST(AssetGenProgram, TheBuildsDataIsWhatTheGeneratorWrites) {
    // The test environment must set this to the build's Data folder; without it there is nothing
    // to compare.
    const char* root = std::getenv("TW_DATA_ROOT");
    ASSERT_NE(root, nullptr);
    TempFolder fresh;
    const RunResult run = RunAssetGen("--source " + Quote(SourceData()) + " --out " + Quote(fresh.Path()));
    ASSERT_EQ(run.status, 0) << run.output;
    // Comparing the manifests stands in for comparing the folders: each entry carries a path,
    // size, CRC and origin, so a changed, added or missing asset changes the text. The build's
    // other files are not opened.
    const std::vector<uint8_t> built = ReadWholeFile(fs::path(root) / kManifestName);
    EXPECT_TRUE(built == ReadWholeFile(fresh.Path() / kManifestName)) << "the build's Data folder is out of date";
    // Nothing generated lands in the source tree.
    EXPECT_FALSE(fs::exists(fs::path(SourceData()) / kManifestName));
    for (const SManifestEntry& entry : ManifestOf(fresh.Path())) {
        // Copied entries are skipped, since those do come from the source tree.
        if (entry.Origin == EOrigin::Generated) {
            // (An archive's text source is a folder of the archive's name.)
            EXPECT_FALSE(fs::is_regular_file(fs::path(SourceData()) / entry.Path)) << entry.Path << " is in the source tree";
        }
    }
}

TEST(AssetGenProgram, FailuresNameThePathAndLeaveNoManifest) {
    TempFolder folder;
    // An output folder that cannot be made: its parent is a file.
    const fs::path blocker = folder.Path() / "file";
    {
        // Opening for writing and closing at once leaves an empty regular file.
        FILE* f = fopen(blocker.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    // Making a folder below a regular file fails for every user, including root, which a test
    // based on folder permissions would not.
    RunResult run = RunAssetGen("--source " + Quote(SourceData()) + " --out " + Quote(blocker / "Data"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("assetgen: " + (blocker / "Data").string() + ": "), std::string::npos) << run.output;

    // A failing recipe: nothing is written.
    const fs::path out = folder.Path() / "Data";
    // --arm switches on a named fail point, here the one inside the brushes recipe. The output
    // folder has not been used yet, so a manifest found afterwards could only come from this run.
    run = RunAssetGen("--source " + Quote(SourceData()) + " --out " + Quote(out) + " --arm assetgen.brushes");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("recipe brushes: stopped at its fail point"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out / kManifestName));

    // A complete run, then one that cannot write a file: the old manifest
    // is gone, so the folder never claims to be complete.
    run = RunAssetGen("--source " + Quote(SourceData()) + " --out " + Quote(out));
    // The steps below need this run's brush file and manifest, so the test stops here if it
    // failed.
    ASSERT_EQ(run.status, 0) << run.output;
    // One generated file is swapped for a folder of the same name. A file can't be written over a
    // folder, so the next run gets past its recipes and fails while writing its output.
    const fs::path brush = out / "base/shr/mapeditor/brushes/round.bmp";
    ASSERT_TRUE(fs::remove(brush));
    fs::create_directory(brush);
    run = RunAssetGen("--source " + Quote(SourceData()) + " --out " + Quote(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(brush.string() + ": is a folder"), std::string::npos) << run.output;
    // The manifest checked here is the one the complete run left behind, so it must have been
    // removed although the later run failed.
    EXPECT_FALSE(fs::exists(out / kManifestName));

    // A source folder that is not there, and a bad command line.
    EXPECT_EQ(RunAssetGen("--source " + Quote(folder.Path() / "none") + " --out " + Quote(out)).status, 1);
    // Exit code 2 is kept for a command line that can't be used, here one without --source, while
    // a run that started and failed gives 1.
    EXPECT_EQ(RunAssetGen("--out " + Quote(out)).status, 2);
}

// ------------------------------------------------------------------ pieces
TEST(AssetGenPieces, PathsFollowTheDataLayout) {
    // Each refused row breaks the layout in its own way: a capital letter, a leading slash, dot
    // segments, an empty segment, a trailing slash, a backslash, a reserved or empty name.
    // CheckPath answers with the reason, and an empty answer means the path is accepted.
    const struct {
        const char* path;
        bool ok;
    } table[] = {
        {"base/shr/graphics/textures/selection.dds", true},
        {"base/shr/graphics/textures/Selection.dds", false},
        {"/base/x.dds", false},
        {"base/../x.dds", false},
        {"base/./x.dds", false},
        {"base//x.dds", false},
        {"base/x/", false},
        {"base\\x.dds", false},
        {"assetgen.manifest", false},
        {"", false},
    };
    for (const auto& row : table) EXPECT_EQ(CAssetSet::CheckPath(row.path).empty(), row.ok) << row.path;
    CAssetSet set;
    set.Add("a/b.txt", std::string("x"));
    // Adding a path a second time throws and does not replace the first asset. The variant with a
    // capital A must throw too, so two names that differ only in case can't both get in.
    EXPECT_THROW(set.Add("a/b.txt", std::string("y")), CAssetError);
    EXPECT_THROW(set.Add("A/b.txt", std::string("y")), CAssetError);
}

TEST(AssetGenPieces, ManifestsReadBackAndIncompleteOnesAreRefused) {
    // The assets are added in reverse order on purpose: the manifest must come out sorted by path
    // whatever the order of the calls. The first one gives no origin and is listed as generated.
    CAssetSet set;
    set.Add("b/two.bin", std::vector<uint8_t>{1, 2, 3});
    set.Add("a/one.txt", std::string("hello"), EOrigin::Copied);
    const std::string text = WriteManifest(set);
    // The whole text is spelled out so that any change of format shows. Each line holds path,
    // size, CRC as eight hex digits and origin, parted by tabs, and the end line repeats the
    // number of entries.
    EXPECT_EQ(text,
              "# assetgen manifest 1\n"
              "a/one.txt\t5\t3610a686\tcopied\n"
              "b/two.bin\t3\t55bc801d\tgenerated\n"
              "# end 2\n");
    std::vector<SManifestEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadManifest(text, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].Path, "b/two.bin");
    EXPECT_EQ(entries[1].Crc, 0x55bc801du);
    EXPECT_EQ(entries[0].Origin, EOrigin::Copied);

    const std::string header = "# assetgen manifest 1\n";
    // Each row spoils one thing, and `why` is a piece of the message it must cause. The end line
    // "# end 2" with its line break is 8 characters, so cutting 8 removes it whole and cutting 1
    // removes just the break, as a file cut short while writing would look.
    const struct {
        std::string text;
        const char* why;
    } bad[] = {
        {text.substr(0, text.size() - 8), "no end line"},
        {text.substr(0, text.size() - 1), "no line end"},
        {header + "a/one.txt\t5\t3610a686\tcopied\n# end 2\n", "count"},
        {header + "b\t1\t00000000\tcopied\na\t1\t00000000\tcopied\n# end 2\n", "out of order"},
        {header + "../x\t1\t00000000\tcopied\n# end 1\n", "\"..\""},
        {header + "a\t-1\t00000000\tcopied\n# end 1\n", "malformed"},
        {header + "a\t1\t0000000g\tcopied\n# end 1\n", "malformed"},
        {header + "a\t1\t00000000\tmade\n# end 1\n", "malformed"},
        {"# something else\n# end 0\n", "not an assetgen manifest"},
        {header + "# end 0\nextra\n", "after the end"},
        {"", "empty"},
    };
    for (const auto& row : bad) {
        EXPECT_FALSE(ReadManifest(row.text, &entries, &error)) << row.why;
        // Checking the reason as well makes sure a row is refused for its own fault and not for
        // another one that happens to come first.
        EXPECT_NE(error.find(row.why), std::string::npos) << error;
    }
}

TEST(AssetGenPieces, OutputKeepsUnchangedFilesRemovesStaleOnesAndLeavesOthersAlone) {
    TempFolder folder;
    CAssetSet first;
    first.Add("base/a.txt", std::string("one"));
    first.Add("base/b.txt", std::string("two"));
    SOutputCounts counts = WriteOutput(first, folder.Path());
    // Only the two assets are counted; the manifest written beside them is not.
    EXPECT_EQ(counts.Written, 2u);
    // A map the user saved into the data folder.
    fs::create_directories(folder.Path() / "extra1/shr/maps/user");
    {
        FILE* f = fopen((folder.Path() / "extra1/shr/maps/user/mine.xml").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("<map/>", f);
        fclose(f);
    }
    // Against the first set, a.txt is the same, b.txt is gone and c.txt is new, which gives one
    // file each for the unchanged, removed and written counts below.
    CAssetSet second;
    second.Add("base/a.txt", std::string("one"));
    second.Add("base/c.txt", std::string("three"));
    counts = WriteOutput(second, folder.Path());
    EXPECT_EQ(counts.Unchanged, 1u);
    EXPECT_EQ(counts.Written, 1u);
    EXPECT_EQ(counts.Removed, 1u);
    EXPECT_FALSE(fs::exists(folder.Path() / "base/b.txt"));
    // mine.xml was in neither set, so it must survive although b.txt, which the first set had
    // written, was removed.
    EXPECT_TRUE(fs::exists(folder.Path() / "extra1/shr/maps/user/mine.xml"));
    // A link in the way is replaced, not written through.
    const fs::path outside = folder.Path() / "outside.txt";
    {
        FILE* f = fopen(outside.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("keep", f);
        fclose(f);
    }
    // The regular file has to go first, as a link can't be created over an existing name.
    fs::remove(folder.Path() / "base/c.txt");
    fs::create_symlink(outside, folder.Path() / "base/c.txt");
    WriteOutput(second, folder.Path());
    EXPECT_FALSE(fs::is_symlink(folder.Path() / "base/c.txt"));
    // Both ends are checked: the link's target still holds its old text, and c.txt is now a file
    // of its own with the asset's text.
    const std::vector<uint8_t> kept = ReadWholeFile(outside);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
    const std::vector<uint8_t> written = ReadWholeFile(folder.Path() / "base/c.txt");
    EXPECT_EQ(std::string(written.begin(), written.end()), "three");
}

TEST(AssetGenPieces, ArchiveFoldersArePackedWithTheEnginesCreator) {
    // Builds and packs a fresh set on each call, so the archive can be made twice independently
    // and compared.
    const auto make = [] {
        CAssetSet set;
        set.Add("base/twa/lngxxcfg0.twa/config/language.xml", std::string("<root/>"), EOrigin::Copied);
        set.Add("base/twa/lngxxcfg0.twa/config/deep/b.txt", std::string("bee"), EOrigin::Copied);
        set.Add("base/twa/lngxxcfg0.twa/a.txt", std::string(""), EOrigin::Copied);
        set.Add("base/twa/kmlng.ini", std::string("[x]"), EOrigin::Copied);
        set.Add("base/shr/.twa/loose.txt", std::string("no archive's name"), EOrigin::Copied);
        MakeArchives(set);
        return set;
    };
    const CAssetSet set = make();
    std::vector<std::string> paths;
    // The three files below lngxxcfg0.twa are gone from the set and one archive stands under the
    // folder's path. kmlng.ini beside it stays loose, and so does the file in the folder called
    // just ".twa", which has no name before the extension.
    for (const auto& [path, asset] : set.Files()) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"base/shr/.twa/loose.txt", "base/twa/kmlng.ini", "base/twa/lngxxcfg0.twa"}));
    const SAsset& packed = set.Files().at("base/twa/lngxxcfg0.twa");
    // The members were copied sources, but the archive made from them counts as generated.
    EXPECT_EQ(packed.Origin, EOrigin::Generated);
    EXPECT_TRUE(packed.Bytes == make().Files().at("base/twa/lngxxcfg0.twa").Bytes) << "the archive differs between runs";

    TempFolder folder;
    WriteOutput(set, folder.Path());
    // The codecs are registered before the archive is opened, so that its reader can find them.
    Tw::RegisterArchiveCodecs();
    std::unique_ptr<Tw::CTwArchiveFileV4> archive =
        Tw::OpenArchive(Tw::CStr((folder.Path() / "base/twa/lngxxcfg0.twa").c_str()), 0);
    std::vector<Tw::CStr> names;
    archive->ListAll(names, 1);
    std::vector<std::string> members;
    for (const Tw::CStr& name : names) members.emplace_back(name.c_str());
    // Sorted here so the test doesn't depend on the order in which the archive lists its members.
    std::sort(members.begin(), members.end());
    // Inside the archive names are relative to the archive folder and use backslashes, unlike the
    // forward slashes of asset paths. The empty a.txt must be listed too.
    EXPECT_EQ(members, (std::vector<std::string>{"a.txt", "config\\deep\\b.txt", "config\\language.xml"}));
    for (const auto& [name, text] : std::map<std::string, std::string>{
             {"a.txt", ""}, {"config\\deep\\b.txt", "bee"}, {"config\\language.xml", "<root/>"}}) {
        Tw::CMemoryStream data;
        ASSERT_TRUE(archive->ReadWholeFile(data, Tw::CStr(name.c_str()), Tw::kOpenFlagsDefault)) << name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize()), text) << name;
        // Members carry a time of 0, since a real time stamp would make the archive differ from
        // run to run.
        EXPECT_EQ(archive->GetFileInfo(Tw::CStr(name.c_str()), Tw::kOpenFlagsDefault, nullptr).Time, 0u) << name;
    }

    // A name the archive cannot hold stops the run, naming the archive.
    CAssetSet tooLong;
    // 300 letters and ".xml" make a member name of 304 characters; the folders up to x.twa are not
    // part of it.
    tooLong.Add("base/twa/x.twa/" + std::string(300, 'n') + ".xml", std::string("x"), EOrigin::Copied);
    try {
        MakeArchives(tooLong);
        // Reached only when MakeArchives returns without throwing.
        ADD_FAILURE() << "a name of 304 characters was packed";
    } catch (const CAssetError& e) {
        EXPECT_NE(std::string(e.what()).find("base/twa/x.twa: "), std::string::npos) << e.what();
    }
}

}  // namespace
