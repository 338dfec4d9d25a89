#pragma once
// The name a stream is opened by: four backslashes, then the open file's
// descriptor, the length of its data in bytes and the byte offset at which
// the data starts, as decimal numbers joined by commas, then the last four
// characters of the resource's file name ("\\\\\\\\7,5120,0.MP3" in C++).

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform::Audio {

struct StreamWindow {
    int fd = -1;
    int64_t length = 0;
    int64_t offset = 0;
    std::string extension;  // the last four characters, as given
};

std::string MakeStreamName(int fd, int64_t length, int64_t offset, std::string_view fileName);
// False for anything but the exact shape (negative or overflowing numbers,
// a missing part, a wrong prefix, an extension of another length).
bool ParseStreamName(std::string_view name, StreamWindow* window);

}  // namespace Platform::Audio
