/*
 * Writes and reads the text form of a stream window. The parser cuts off the prefix and the last
 * four characters, then takes the three numbers from what is left, in order.
 */
#include "Platform/Audio/StreamName.h"

#include <charconv>

namespace Platform::Audio {

namespace {
// Four backslashes once the escapes are resolved.
constexpr std::string_view kPrefix = "\\\\\\\\";

// Takes one number off the front of rest, along with its terminator. A '\0' terminator means the
// number runs to the end.
bool ReadNumber(std::string_view& rest, char terminator, int64_t* value) {
    const size_t end = terminator == '\0' ? rest.size() : rest.find(terminator);
    if (end == 0 || end == std::string_view::npos) return false;
    const std::string_view digits = rest.substr(0, end);
    // from_chars would accept a minus sign, so anything but digits is refused first.
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
    rest.remove_prefix(terminator == '\0' ? end : end + 1);
    return true;
}
}  // namespace

std::string MakeStreamName(int fd, int64_t length, int64_t offset, std::string_view fileName) {
    std::string name(kPrefix);
    name += std::to_string(fd) + "," + std::to_string(length) + "," + std::to_string(offset);
    name += fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
    return name;
}

bool ParseStreamName(std::string_view name, StreamWindow* window) {
    // The length check also keeps the subtraction below from wrapping.
    if (name.size() < kPrefix.size() + 4 || name.substr(0, kPrefix.size()) != kPrefix) return false;
    std::string_view rest = name.substr(kPrefix.size(), name.size() - kPrefix.size() - 4);
    int64_t fd = 0, length = 0, offset = 0;
    if (!ReadNumber(rest, ',', &fd) || !ReadNumber(rest, ',', &length) || !ReadNumber(rest, '\0', &offset))
        return false;
    // Written as a subtraction because offset + length could itself overflow.
    if (fd > INT32_MAX || offset > INT64_MAX - length) return false;
    window->fd = static_cast<int>(fd);
    window->length = length;
    window->offset = offset;
    window->extension = std::string(name.substr(name.size() - 4));
    return true;
}

}  // namespace Platform::Audio
