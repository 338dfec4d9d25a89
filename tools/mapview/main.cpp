// mapview --headless <map folder or archive> <out.png> [--size N]
// [--look-at x,y] [--zoom f] [--rotation d]: loads the data's type data and
// the map (a folder, or an archive ".kmmap" or ".kmxmap") into a game
// logic, starts the engine headless (GL over EGL), makes the display with
// the logic attached, places the main camera as the strategy camera shows
// the look-at point (world units, the map's centre by default) at the zoom
// factor (0.35 by default, kept within 0 .. 0.5) and the rotation
// (degrees, 0 by default: north up), runs one update and one main-view
// frame and writes the frame as PNG (N x N pixels, 256 by default).  Exits
// 0; a map it cannot read or a picture it cannot write exits 1 after one
// line "mapview: <file>: <reason>"; bad arguments exit 2 with the usage.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "TwLib/Errors/UserNotify.h"
#include "View/MapView.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: mapview --headless <map folder or archive> <out.png> [--size N] [--look-at x,y] "
                 "[--zoom f] [--rotation d]\n");
    return 2;
}

// A finite number that fills the text up to `stop` (the text's end when
// none); false otherwise.
bool ParseNumber(const char* text, char stop, float& value, const char** rest = nullptr) {
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    if (end == text || *end != stop || !std::isfinite(parsed)) return false;
    value = parsed;
    if (rest != nullptr) *rest = end;
    return true;
}

// Reports of the libraries go to standard error, never to a message box.
struct SMapViewNotify : Tw::IUserNotifySink {
    void ShowMessageBox(const char* text, const char*, uint32_t) override { std::fprintf(stderr, "%s\n", text); }
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
};

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    std::string map, out;
    unsigned long size = 256;
    MapView::SStrategyView view;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            char* end = nullptr;
            size = std::strtoul(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || size < 16 || size > 4096) return Usage();
        } else if (std::strcmp(argv[i], "--look-at") == 0 && i + 1 < argc) {
            float x = 0, y = 0;
            const char* rest = nullptr;
            if (!ParseNumber(argv[++i], ',', x, &rest) || !ParseNumber(rest + 1, '\0', y)) return Usage();
            view.LookAtX = x;
            view.LookAtY = y;
        } else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
            if (!ParseNumber(argv[++i], '\0', view.Zoom)) return Usage();
        } else if (std::strcmp(argv[i], "--rotation") == 0 && i + 1 < argc) {
            if (!ParseNumber(argv[++i], '\0', view.Rotation)) return Usage();
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return Usage();
        } else if (map.empty()) {
            map = argv[i];
        } else if (out.empty()) {
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (!headless || map.empty() || out.empty()) return Usage();
    static SMapViewNotify notify;
    Tw::SetUserNotifySink(&notify);

    // The output path before the data root becomes the current folder.
    std::error_code ec;
    const std::string target = std::filesystem::absolute(out, ec).string();
    MapView::SPicture picture;
    MapView::SError error;
    if (!MapView::RenderMap(map, static_cast<uint32_t>(size), view, picture, error)) {
        std::fprintf(stderr, "mapview: %s: %s\n", error.File.c_str(), error.Reason.c_str());
        return 1;
    }
    std::string reason;
    if (!MapView::WritePicture(picture, ec ? out : target, reason)) {
        std::fprintf(stderr, "mapview: %s: %s\n", out.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}
