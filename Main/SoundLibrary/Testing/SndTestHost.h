/*
 * Connects the sound library's static file and message tables to one object that a test owns. The
 * constructor binds the host's private member functions there, the library then calls them for its
 * loads, streams and messages, and the destructor unbinds them. Tests fill the files with Put
 * before the library asks for them and read the public records afterwards. Because the tables are
 * shared by the whole program, only one host can be in use at a time.
 */
#pragma once
// Test fixtures of the sound library: a host whose file callbacks serve
// in-memory files (names compared case-insensitively, as the host's file
// system does) and otherwise files on disk, and that keeps the texts sent to
// the log and assert sinks.  Streams are served from a temporary file with
// the data placed behind `streamPrefix` bytes, the handle positioned at it.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Config/SndFile.h"
#include "SoundLibrary/Util/SndDiag.h"

class CSndTestHost {
public:
    CSndTestHost() {
        // A writable array, since mkdtemp replaces the X characters in place with the name it has
        // made.
        char pattern[] = "/tmp/tw-snd-XXXXXX";
        folder = mkdtemp(pattern);
        CSndFile::BindFileExists(CSndUtlCallback1R<CSndTestHost, const char*, bool>(this, &CSndTestHost::Exists));
        CSndFile::BindLoadFile(CSndUtlCallback1R<CSndTestHost, const char*, SndBuffer>(this, &CSndTestHost::Load));
        // Text files go through the same Load as binary ones, so the buffer holds just the file's
        // bytes with no terminator added.
        CSndFile::BindLoadTextFile(CSndUtlCallback1R<CSndTestHost, const char*, SndBuffer>(this, &CSndTestHost::Load));
        CSndFile::BindOpenStream(
            CSndUtlCallback3<CSndTestHost, const char*, SndFileHandle&, int64_t&>(this, &CSndTestHost::Open));
        CSndFile::BindCloseStream(CSndUtlCallback1<CSndTestHost, SndFileHandle>(this, &CSndTestHost::Close));
        CSndDiag::SetLogSink(CSndUtlCallback1<CSndTestHost, const char*>(this, &CSndTestHost::OnLog));
        CSndDiag::SetAssertSink(CSndUtlCallback1<CSndTestHost, const char*>(this, &CSndTestHost::OnAssert));
    }
    ~CSndTestHost() {
        // Unbinding comes first, so that no callback can reach the host while its files and folder
        // go away.
        CSndFile::Unbind();
        CSndDiag::Unbind();
        for (int fd : openFiles) close(fd);
        // The overload with an error code does not throw for file system errors, which matters in
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The bound tables hold this object's address, and a copy would close the same descriptors and
    // delete the same folder a second time.
    CSndTestHost(const CSndTestHost&) = delete;
    CSndTestHost& operator=(const CSndTestHost&) = delete;

    void Put(const std::string& name, const std::string& content) { files[SndUpper(name)] = content; }
    void Remove(const std::string& name) { files.erase(SndUpper(name)); }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    static std::string ReadDisk(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Keys are upper-cased. Fill the map through Put, because a key in other case would not be
    // found.
    std::map<std::string, std::string> files;
    std::vector<std::string> logs, asserts;
    // Descriptors handed out and not yet closed, so a test can see whether a stream was left open.
    std::vector<int> openFiles;
    // Counts only closes of handles listed in openFiles.
    int closes = 0;
    // Read at each Open, so a change affects the streams opened after it.
    size_t streamPrefix = 10;
    std::string folder;

private:
    const std::string* Find(const char* path) const {
        auto it = files.find(SndUpper(path));
        return it != files.end() ? &it->second : nullptr;
    }
    bool Exists(const char* path) {
        std::error_code ignored;
        return Find(path) != nullptr || std::filesystem::exists(path, ignored);
    }
    // Files in memory hide those on disk. A missing file gives null, an empty one a buffer of size
    // zero.
    SndBuffer Load(const char* path) {
        if (const std::string* content = Find(path))
            return std::make_shared<std::vector<uint8_t>>(content->begin(), content->end());
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(path, ignored)) return nullptr;
        const std::string disk = ReadDisk(path);
        return std::make_shared<std::vector<uint8_t>>(disk.begin(), disk.end());
    }
    // Serves only files in memory. For an unknown name the handle and size stay as the caller set
    // them.
    void Open(const char* path, SndFileHandle& handle, int64_t& size) {
        const std::string* content = Find(path);
        if (content == nullptr) return;
        // Open plus closed streams is the number opened so far, so a name is not reused. With two
        // opened and one closed it is 1 + 1, giving stream2, while stream1 may still be in use.
        const std::string file = folder + "/stream" + std::to_string(openFiles.size() + size_t(closes));
        if (FILE* out = fopen(file.c_str(), "wb")) {
            const std::string prefix(streamPrefix, 'x');
            fwrite(prefix.data(), 1, prefix.size(), out);
            fwrite(content->data(), 1, content->size(), out);
            fclose(out);
        }
        handle = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0) return;
        lseek(handle, off_t(streamPrefix), SEEK_SET);
        // The size leaves out the prefix. A reader has to start at the handle's current position;
        // one that seeks to 0 would get the x characters.
        size = int64_t(content->size());
        openFiles.push_back(handle);
    }
    void Close(SndFileHandle handle) {
        for (size_t i = 0; i < openFiles.size(); ++i) {
            // An unknown or already closed handle falls through without a call to close, which
            // could otherwise hit a descriptor reused elsewhere.
            if (openFiles[i] == handle) {
                close(handle);
                openFiles.erase(openFiles.begin() + ptrdiff_t(i));
                ++closes;
                return;
            }
        }
    }
    // Stores a copy, because the text points into a buffer that lives only during the SndLog call.
    void OnLog(const char* text) { logs.emplace_back(text); }
    void OnAssert(const char* text) { asserts.emplace_back(text); }
};

// The sound configuration file of the tests, every section filled.
inline const char* kTestAudioXml = R"(<?xml version="1.0" ?>
<Audio>
  <audioconfig><use_own_3d>true</use_own_3d></audioconfig>
  <Volumes>
    <tactical_view_low_music_multiplier>60</tactical_view_low_music_multiplier>
    <tactical_view_high_music_multiplier>90</tactical_view_high_music_multiplier>
    <speech_music_multiplier>30</speech_music_multiplier>
    <tactical_view_low_ambient_multiplier>40</tactical_view_low_ambient_multiplier>
    <tactical_view_high_ambient_multiplier>80</tactical_view_high_ambient_multiplier>
    <speech_ambient_multiplier>5</speech_ambient_multiplier>
    <tactical_view_speech_multiplier>70</tactical_view_speech_multiplier>
    <speech_sound_fx_low_prio_multiplier>25</speech_sound_fx_low_prio_multiplier>
    <speech_sound_fx_highest_prio_multiplier>75</speech_sound_fx_highest_prio_multiplier>
    <speech_sound_fx_highest_prio_threshold>200</speech_sound_fx_highest_prio_threshold>
  </Volumes>
  <FX><sound_fx_queue_fade_out_time>400</sound_fx_queue_fade_out_time></FX>
  <HWSpecs>
    <low_soundfx_count>4</low_soundfx_count><low_speech_count>1</low_speech_count><low_ambient_count>1</low_ambient_count>
    <med_soundfx_count>8</med_soundfx_count><med_speech_count>2</med_speech_count><med_ambient_count>2</med_ambient_count>
    <hi_soundfx_count>24</hi_soundfx_count><hi_speech_count>3</hi_speech_count><hi_ambient_count>4</hi_ambient_count>
  </HWSpecs>
  <Speech><speech_priority>3</speech_priority></Speech>
</Audio>
)";
// The same file without values: every reader takes its defaults.
inline const char* kEmptyAudioXml = "<Audio><Volumes/><FX/><HWSpecs/></Audio>";
