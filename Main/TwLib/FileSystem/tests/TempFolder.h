/*
 * Gives a test its own directory under the system's temporary path, made by the constructor and
 * deleted by the destructor, so the files last only as long as the object. Write, Read and the
 * slash operator work on paths below that directory, while the two static functions take complete
 * paths and need no object.
 */
#pragma once
// A temporary disk folder for tests, removed with everything in it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Tw::Testing {

class CTempFolder {
public:
    CTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-test-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so pattern then holds the real name. On
        // failure m_Path stays empty, and the destructor removes nothing.
        if (mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
    }
    // A copy would delete the same directory a second time, while the other object still uses it.
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    ~CTempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ignored);
    }

    const std::string& Path() const { return m_Path; }
    // The disk path of a relative path ("/" separators).
    std::string operator/(const std::string& relative) const { return m_Path + "/" + relative; }

    // Writes a file (creating its folders) below the folder.
    void Write(const std::string& relative, const std::string& contents) const {
        const std::filesystem::path file = std::filesystem::path(m_Path) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }

    std::string Read(const std::string& relative) const { return ReadDiskFile(*this / relative); }

    // A file that cannot be opened reads as an empty string, the same as an empty file.
    static std::string ReadDiskFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteDiskFile(const std::string& path, const std::string& contents) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }

private:
    std::string m_Path;
};

}  // namespace Tw::Testing
