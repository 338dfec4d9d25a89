// kitview --headless <model.dff> <out.png> [--size N]: draws a model through
// the kit's default pipeline on the GL device (EGL, no display needed),
// framed by its bounding sphere, and writes the picture as PNG (N x N
// pixels, 256 by default).  Exits 0; on a model that cannot be read or
// drawn, or a picture that cannot be written, exits 1 after one line
// "kitview: <file>: <reason>"; on bad arguments exits 2 with the usage.
// Only the headless mode exists: there is no window to view in yet.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Png.h"
#include "View/ModelView.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kitview --headless <model.dff> <out.png> [--size N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    std::vector<std::string> files;
    uint32_t size = 256;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--size" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || n < 16 || n > 4096) return Usage();
            size = static_cast<uint32_t>(n);
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (!headless || files.size() != 2) return Usage();
    KitView::ModelPicture picture;
    std::string error;
    if (!KitView::DrawModel(files[0], size, &picture, &error)) {
        std::fprintf(stderr, "kitview: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> png;
    std::string why;
    if (Platform::Failed(Platform::Gfx::EncodePng(picture.image, &png, &why))) {
        std::fprintf(stderr, "kitview: %s: %s\n", files[1].c_str(), why.c_str());
        return 1;
    }
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "kitview: %s: cannot be written\n", files[1].c_str());
        return 1;
    }
    return 0;
}
