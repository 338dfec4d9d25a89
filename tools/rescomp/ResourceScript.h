#pragma once
// The editor's resource scripts: XML files of string tables, menus,
// accelerator tables, dialog templates, toolbars and image declarations,
// one folder per language ("en", "de") and language-neutral files beside
// them.  ResourceScript reads and checks them and writes the C++ tables
// that Platform/Win/Resources registers (ResourceTables.h).
//
//   <resources>
//     <strings> <s id="300">Select entities</s> </strings>
//     <menu id="128"> <popup text="&amp;File"> <item id="131" text="&amp;Save\tCtrl+S"/> <separator/> </popup> </menu>
//     <accelerators id="128"> <key vk="Z" mods="ctrl" cmd="32814"/> </accelerators>
//     <dialog id="225" caption="Progress..." x="0" y="0" w="172" h="18" style="popup caption">
//       <control kind="progress" id="1141" x="2" y="3" w="168" h="12"/> </dialog>
//     <toolbar id="343" bitmap="330" button="24"> <button cmd="32870"/> <separator/> </toolbar>
//     <image id="190" kind="bitmap" file="toolbar_main.png" width="456" height="24"/>
//   </resources>
//
// Texts take the escapes \t, \n, \r, \\ and \".  Every error is reported as
// "file:line: message"; an id must be a number, unique per kind within a
// language, and present in every language folder (or only in the neutral
// files).

#include <cstdint>
#include <string>
#include <vector>

namespace Rescomp {

struct SDiagnostic {
    std::string file;
    int line = 0;
    std::string message;
    std::string Text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct SString {
    uint32_t id = 0;
    std::u16string text;
};

struct SMenuItem {
    int depth = 0;
    uint32_t flags = 0;
    uint32_t id = 0;
    std::u16string text;
};

struct SMenu {
    uint32_t id = 0;
    std::vector<SMenuItem> items;
};

struct SAccelerator {
    uint8_t flags = 0;
    uint16_t key = 0;
    uint16_t command = 0;
};

struct SAcceleratorTable {
    uint32_t id = 0;
    std::vector<SAccelerator> keys;
};

struct SControl {
    std::string className;
    int32_t id = -1;
    std::u16string text;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct SDialog {
    uint32_t id = 0;
    std::u16string caption;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::vector<SControl> controls;
};

struct SToolbar {
    uint32_t id = 0;
    uint32_t bitmap = 0;
    uint16_t buttonWidth = 0;
    std::vector<uint16_t> commands;  // 0: separator
};

struct SImage {
    uint32_t id = 0;
    uint8_t kind = 0;  // 1 bitmap, 2 cursor, 3 icon
    std::string file;
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t hotX = 0, hotY = 0;
};

// Where an entry was defined, for diagnostics.
struct SOrigin {
    std::string file;
    int line = 0;
};

struct SResourceSet {
    uint16_t language = 0;  // 0 neutral, 0x0409 English, 0x0407 German
    std::string folder;     // "", "en" or "de"
    std::vector<SString> strings;
    std::vector<SMenu> menus;
    std::vector<SAcceleratorTable> accelerators;
    std::vector<SDialog> dialogs;
    std::vector<SToolbar> toolbars;
    std::vector<SImage> images;
    // kind name + id -> where it was defined
    std::vector<std::pair<std::string, std::pair<uint32_t, SOrigin>>> origins;
};

// Reads one script text into the set; false (with diagnostics) on errors.
bool ParseScript(const std::string& file, const std::string& text, SResourceSet& set,
                 std::vector<SDiagnostic>& errors);

// Reads a resource folder: its *.xml files (neutral) and those of its "en"
// and "de" folders, then checks the ids across the sets.
bool ReadFolder(const std::string& folder, std::vector<SResourceSet>& sets, std::vector<SDiagnostic>& errors);

// Checks the ids across sets: each language folder must have the same ids
// of each kind, and none of them may repeat a neutral one.
bool CheckSets(const std::vector<SResourceSet>& sets, std::vector<SDiagnostic>& errors);

// The C++ source that registers the sets; names start with the prefix.
std::string EmitCpp(const std::string& prefix, const std::string& source, const std::vector<SResourceSet>& sets);

}  // namespace Rescomp
