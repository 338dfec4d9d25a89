// The floor of the editor's start-up benchmark (bench/StartUpBench.cpp): a
// process that only reads the files the start-up reads, in its order (one
// path a line in the list file it is given), each with one open, fstat and
// read into a reused buffer, and parses the XML ones with pugixml, on a
// heap set up as the editor's.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "Platform/Common/ProcessHeap.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned kPugiFlags = pugi::parse_minimal | pugi::parse_escapes | pugi::parse_ws_pcdata_single;

bool EndsWith(const std::string& text, const char* tail) {
    const size_t length = strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The process's heap as the editor sets it up.
    Platform::SetUpProcessHeap();
    if (argc != 2) {
        fprintf(stderr, "usage: StartUpFloor <list of files>\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    std::vector<char> buffer;
    std::string path;
    size_t parsed = 0;
    while (std::getline(list, path)) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fprintf(stderr, "StartUpFloor: %s cannot be opened\n", path.c_str());
            return 1;
        }
        struct stat info;
        size_t size = 0;
        if (fstat(fd, &info) == 0) {
            if (buffer.size() < static_cast<size_t>(info.st_size)) buffer.resize(static_cast<size_t>(info.st_size));
            const ssize_t got = read(fd, buffer.data(), static_cast<size_t>(info.st_size));
            size = got > 0 ? static_cast<size_t>(got) : 0;
        }
        close(fd);
        if (EndsWith(path, ".xml")) {
            pugi::xml_document document;
            if (document.load_buffer(buffer.data(), size, kPugiFlags, pugi::encoding_utf8)) ++parsed;
        }
    }
    return parsed > 0 ? 0 : 1;
}
