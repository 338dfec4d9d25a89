#pragma once
// The tables that tools/rescomp writes from a resource folder: string
// tables, menus, accelerator tables, dialog templates, toolbars and image
// declarations, one set per language (and one language-neutral set).  A
// compiled folder registers its sets when the program starts.

#include <cstdint>
#include <span>
#include <string_view>

namespace Platform::Win::Resources {

struct SString {
    uint32_t id;
    std::u16string_view text;
};

// A menu in pre-order: each item carries its depth below the menu bar.
struct SMenuItem {
    uint8_t depth;
    uint32_t flags;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED
    uint32_t id;     // command number (0 for pop-ups and separators)
    std::u16string_view text;
};

struct SMenu {
    uint32_t id;
    std::span<const SMenuItem> items;
};

struct SAccelerator {
    uint8_t flags;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
    uint16_t key;   // virtual-key code
    uint16_t command;
};

struct SAcceleratorTable {
    uint32_t id;
    std::span<const SAccelerator> keys;
};

// Dialog units.
struct SDialogControl {
    std::string_view className;
    int32_t id;
    std::u16string_view text;
    uint32_t style;
    uint32_t exStyle;
    int16_t x, y, cx, cy;
};

struct SDialog {
    uint32_t id;
    std::u16string_view caption;
    uint32_t style;
    uint32_t exStyle;
    int16_t x, y, cx, cy;
    std::span<const SDialogControl> controls;
};

// Command numbers; 0 stands for a separator.
struct SToolbar {
    uint32_t id;
    uint32_t bitmap;
    uint16_t buttonWidth;
    std::span<const uint16_t> commands;
};

enum EImageKind : uint8_t {
    ImageBitmap = 1,
    ImageCursor = 2,
    ImageIcon = 3,
};

// Where the images' files lie under the data root (the asset generator
// writes them there).
inline constexpr std::string_view kImageFolder = "base/shr/mapeditor/res/";

// Images declare their size; the windowed backend reads the pixels from the
// file.
struct SImage {
    uint32_t id;
    EImageKind kind;
    std::string_view file;
    uint16_t width;
    uint16_t height;
    int16_t hotX;
    int16_t hotY;
};

struct SResourceSet {
    uint16_t language;  // 0 for language-neutral resources, else 0x0407, 0x0409, ...
    std::span<const SString> strings;
    std::span<const SMenu> menus;
    std::span<const SAcceleratorTable> accelerators;
    std::span<const SDialog> dialogs;
    std::span<const SToolbar> toolbars;
    std::span<const SImage> images;
};

// Called by compiled resource folders at start-up; the set must outlive
// the program.  Answers true so that it can initialise a static.
bool RegisterResourceSet(const SResourceSet* set);

}  // namespace Platform::Win::Resources
