#include "ResourceScript.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/stat.h>

#include "Platform/Common/Utf16.h"
#include "Platform/Win/Ui/Messages.h"

namespace Rescomp {
namespace {

namespace W = Platform::Win;

struct SWord {
    const char* word;
    uint32_t set;     // bits the word adds
    uint32_t clear;   // bits the word removes
    bool extended;    // an extended style
};

// Styles every window takes.
const SWord kWindowWords[] = {
    {"visible", W::WS_VISIBLE, 0, false},         {"hidden", 0, W::WS_VISIBLE, false},
    {"disabled", W::WS_DISABLED, 0, false},       {"group", W::WS_GROUP, 0, false},
    {"tabstop", W::WS_TABSTOP, 0, false},         {"notabstop", 0, W::WS_TABSTOP, false},
    {"border", W::WS_BORDER, 0, false},           {"noborder", 0, W::WS_BORDER, false},
    {"vscroll", W::WS_VSCROLL, 0, false},         {"hscroll", W::WS_HSCROLL, 0, false},
    {"clipchildren", W::WS_CLIPCHILDREN, 0, false}, {"clipsiblings", W::WS_CLIPSIBLINGS, 0, false},
    {"clientedge", W::WS_EX_CLIENTEDGE, 0, true}, {"topmost", W::WS_EX_TOPMOST, 0, true},
};

const SWord kDialogWords[] = {
    {"popup", W::WS_POPUP, 0, false},           {"child", W::WS_CHILD, 0, false},
    {"caption", W::WS_CAPTION, 0, false},       {"sysmenu", W::WS_SYSMENU, 0, false},
    {"modalframe", W::DS_MODALFRAME, 0, false}, {"thickframe", W::WS_THICKFRAME, 0, false},
    {"resizable", W::WS_THICKFRAME, 0, false},  {"dlgframe", W::WS_DLGFRAME, 0, false},
    {"center", W::DS_CENTER, 0, false},         {"setfont", W::DS_SETFONT, 0, false},
    {"3dlook", W::DS_3DLOOK, 0, false},         {"fixedsys", W::DS_FIXEDSYS, 0, false},
    {"control", W::DS_CONTROL, 0, false},       {"minimizebox", W::WS_MINIMIZEBOX, 0, false},
    {"maximizebox", W::WS_MAXIMIZEBOX, 0, false}, {"toolwindow", W::WS_EX_TOOLWINDOW, 0, true},
    {"appwindow", W::WS_EX_APPWINDOW, 0, true}, {"windowedge", W::WS_EX_WINDOWEDGE, 0, true},
    {"controlparent", W::WS_EX_CONTROLPARENT, 0, true}, {"dlgmodalframe", W::WS_EX_DLGMODALFRAME, 0, true},
};

const SWord kButtonWords[] = {{"multiline", W::BS_MULTILINE, 0, false}, {"flat", W::BS_FLAT, 0, false}};
const SWord kEditWords[] = {
    {"multiline", W::ES_MULTILINE | W::ES_AUTOVSCROLL, 0, false}, {"number", W::ES_NUMBER, 0, false},
    {"readonly", W::ES_READONLY, 0, false},                       {"wantreturn", W::ES_WANTRETURN, 0, false},
    {"password", W::ES_PASSWORD, 0, false},                       {"autovscroll", W::ES_AUTOVSCROLL, 0, false},
    {"noautohscroll", 0, W::ES_AUTOHSCROLL, false},
};
const SWord kComboWords[] = {{"sort", W::CBS_SORT, 0, false},
                             {"editable", W::CBS_DROPDOWN, 0x3, false},
                             {"simple", W::CBS_SIMPLE, 0x3, false}};
const SWord kListWords[] = {{"sort", W::LBS_SORT, 0, false},
                            {"ownerdrawfixed", W::LBS_OWNERDRAWFIXED, 0, false},
                            {"hasstrings", W::LBS_HASSTRINGS, 0, false},
                            {"nointegralheight", W::LBS_NOINTEGRALHEIGHT, 0, false},
                            {"nonotify", 0, W::LBS_NOTIFY, false}};
const SWord kListViewWords[] = {{"showselalways", W::LVS_SHOWSELALWAYS, 0, false},
                                {"sortascending", W::LVS_SORTASCENDING, 0, false},
                                {"sortdescending", W::LVS_SORTDESCENDING, 0, false},
                                {"singlesel", W::LVS_SINGLESEL, 0, false},
                                {"editlabels", W::LVS_EDITLABELS, 0, false},
                                {"nosortheader", W::LVS_NOSORTHEADER, 0, false}};
const SWord kTreeWords[] = {{"editlabels", W::TVS_EDITLABELS, 0, false},
                            {"showselalways", W::TVS_SHOWSELALWAYS, 0, false}};
const SWord kTrackBarWords[] = {{"vert", W::TBS_VERT, 0, false},
                                {"autoticks", W::TBS_AUTOTICKS, 0, false},
                                {"noticks", W::TBS_NOTICKS, 0, false},
                                {"both", W::TBS_BOTH, 0, false},
                                {"top", W::TBS_TOP, 0, false}};
const SWord kStaticWords[] = {{"center", W::SS_CENTER, 0, false}, {"right", W::SS_RIGHT, 0, false},
                              {"sunken", W::SS_SUNKEN, 0, false}, {"notify", W::SS_NOTIFY, 0, false},
                              {"bitmap", W::SS_BITMAP, 0, false}, {"blackframe", W::SS_BLACKFRAME, 0, false}};
const SWord kProgressWords[] = {{"smooth", W::PBS_SMOOTH, 0, false}, {"vertical", W::PBS_VERTICAL, 0, false}};

struct SControlKind {
    const char* kind;
    const char* className;
    uint32_t style;
    int32_t defaultId;  // 0: the id is required
    std::vector<SWord> words;
};

const std::vector<SControlKind>& ControlKinds() {
    static const std::vector<SControlKind> kinds = {
        {"button", "Button", W::BS_PUSHBUTTON | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kButtonWords), std::end(kButtonWords))},
        {"default-button", "Button", W::BS_DEFPUSHBUTTON | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kButtonWords), std::end(kButtonWords))},
        {"check", "Button", W::BS_AUTOCHECKBOX | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kButtonWords), std::end(kButtonWords))},
        {"radio", "Button", W::BS_AUTORADIOBUTTON | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kButtonWords), std::end(kButtonWords))},
        {"group", "Button", W::BS_GROUPBOX | W::WS_VISIBLE, -1, {}},
        {"static", "Static", W::SS_LEFT | W::WS_VISIBLE, -1,
         std::vector<SWord>(std::begin(kStaticWords), std::end(kStaticWords))},
        {"edit", "Edit", W::ES_LEFT | W::ES_AUTOHSCROLL | W::WS_BORDER | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kEditWords), std::end(kEditWords))},
        {"combo", "ComboBox", W::CBS_DROPDOWNLIST | W::WS_VSCROLL | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kComboWords), std::end(kComboWords))},
        {"list", "ListBox", W::LBS_NOTIFY | W::WS_BORDER | W::WS_VSCROLL | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kListWords), std::end(kListWords))},
        {"listview", "SysListView32", W::LVS_REPORT | W::WS_BORDER | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kListViewWords), std::end(kListViewWords))},
        {"treeview", "SysTreeView32",
         W::TVS_HASBUTTONS | W::TVS_HASLINES | W::TVS_LINESATROOT | W::WS_BORDER | W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kTreeWords), std::end(kTreeWords))},
        {"trackbar", "msctls_trackbar32", W::WS_TABSTOP | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kTrackBarWords), std::end(kTrackBarWords))},
        {"progress", "msctls_progress32", W::WS_BORDER | W::WS_VISIBLE, 0,
         std::vector<SWord>(std::begin(kProgressWords), std::end(kProgressWords))},
        {"propertylist", "TwPropertyList", W::WS_BORDER | W::WS_TABSTOP | W::WS_VISIBLE, 0, {}},
        {"propertygrid", "TwPropertyGrid", W::WS_BORDER | W::WS_TABSTOP | W::WS_VISIBLE, 0, {}},
        {"timebar", "TwTimeBar", W::WS_TABSTOP | W::WS_VISIBLE, 0, {}},
        {"view3d", "TwView3D", W::WS_VISIBLE, 0, {}},
    };
    return kinds;
}

struct SNamedKey {
    const char* name;
    uint16_t key;
    bool shift;
};

const SNamedKey kNamedKeys[] = {
    {"Tab", W::VK_TAB, false},         {"Esc", W::VK_ESCAPE, false},       {"Escape", W::VK_ESCAPE, false},
    {"Enter", W::VK_RETURN, false},    {"Return", W::VK_RETURN, false},    {"Space", W::VK_SPACE, false},
    {"Back", W::VK_BACK, false},       {"Backspace", W::VK_BACK, false},   {"Delete", W::VK_DELETE, false},
    {"Insert", W::VK_INSERT, false},   {"Home", W::VK_HOME, false},        {"End", W::VK_END, false},
    {"PageUp", W::VK_PRIOR, false},    {"PageDown", W::VK_NEXT, false},    {"Left", W::VK_LEFT, false},
    {"Right", W::VK_RIGHT, false},     {"Up", W::VK_UP, false},            {"Down", W::VK_DOWN, false},
    {"NumPlus", W::VK_ADD, false},     {"NumMinus", W::VK_SUBTRACT, false}, {"/", W::VK_OEM_2, false},
    {"?", W::VK_OEM_2, true},
};

// The offset of the first byte that is not part of well-formed UTF-8 text
// (a zero byte counts as such); npos when there is none.
size_t FirstInvalidUtf8(std::string_view text) {
    return std::min(text.find('\0'), Platform::FindIllFormedUtf8(text));
}

class CScriptReader {
public:
    CScriptReader(const std::string& file, SResourceSet& set, std::vector<SDiagnostic>& errors)
        : m_File(file), m_Set(set), m_Errors(errors) {}

    bool Read(const std::string& text) {
        // The XML parser trusts its input to be well-formed UTF-8 and may
        // read past the end after a cut-off sequence: check first, and leave
        // it room at the end all the same.
        const size_t bad = FirstInvalidUtf8(text);
        if (bad != std::string::npos) {
            const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(bad), '\n'));
            Error(line, text[bad] == '\0' ? "malformed XML: a zero byte" : "malformed XML: not UTF-8");
            return false;
        }
        std::string padded = text;
        padded.append(16, '\0');
        TiXmlBase::SetCondenseWhiteSpace(false);
        TiXmlDocument document;
        document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (document.Error()) {
            Error(document.ErrorRow() > 0 ? document.ErrorRow() : 1,
                  std::string("malformed XML: ") + document.ErrorDesc());
            return false;
        }
        const TiXmlElement* root = document.RootElement();
        if (root == nullptr) {
            Error(1, "malformed XML: no element");
            return false;
        }
        if (root->ValueStr() != "resources") {
            Error(root->Row(), "unknown element <" + root->ValueStr() + ">; expected <resources>");
            return false;
        }
        CheckAttributes(root, {});
        for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
            const std::string& name = e->ValueStr();
            if (name == "strings") {
                ReadStrings(e);
            } else if (name == "menu") {
                ReadMenu(e);
            } else if (name == "accelerators") {
                ReadAccelerators(e);
            } else if (name == "dialog") {
                ReadDialog(e);
            } else if (name == "toolbar") {
                ReadToolbar(e);
            } else if (name == "image") {
                ReadImage(e);
            } else {
                Error(e->Row(), "unknown element <" + name + ">");
            }
        }
        return m_Ok;
    }

private:
    void Error(int line, const std::string& message) {
        m_Errors.push_back(SDiagnostic{m_File, line, message});
        m_Ok = false;
    }

    void CheckAttributes(const TiXmlElement* e, std::initializer_list<const char*> allowed) {
        for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
            const bool known = std::any_of(allowed.begin(), allowed.end(),
                                           [a](const char* name) { return a->NameTStr() == name; });
            if (!known) Error(e->Row(), "unknown attribute '" + a->NameTStr() + "' of <" + e->ValueStr() + ">");
        }
        for (const TiXmlNode* n = e->FirstChild(); n != nullptr; n = n->NextSibling()) {
            if (n->Type() == TiXmlNode::TINYXML_TEXT && e->ValueStr() != "s") {
                std::string_view text(n->Value());
                const size_t first = text.find_first_not_of(" \t\r\n");
                if (first != std::string_view::npos) {
                    const auto lines = std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(first), '\n');
                    Error(n->Row() + static_cast<int>(lines), "unexpected text in <" + e->ValueStr() + ">");
                }
            }
        }
    }

    bool Number(const TiXmlElement* e, const char* name, int64_t low, int64_t high, int64_t& value, bool required) {
        const char* text = e->Attribute(name);
        if (text == nullptr) {
            if (required) Error(e->Row(), "<" + e->ValueStr() + "> has no '" + name + "'");
            return false;
        }
        std::string s(text);
        int base = 10;
        size_t start = 0;
        bool negative = false;
        if (!s.empty() && s[0] == '-') {
            negative = true;
            start = 1;
        }
        if (s.size() > start + 2 && s[start] == '0' && (s[start + 1] == 'x' || s[start + 1] == 'X')) {
            base = 16;
            start += 2;
        }
        if (start >= s.size() || s.size() - start > 10) {
            Error(e->Row(), std::string("'") + name + "' of <" + e->ValueStr() + "> is not a number: \"" + s + "\"");
            return false;
        }
        int64_t v = 0;
        for (size_t i = start; i < s.size(); ++i) {
            const int c = static_cast<unsigned char>(s[i]);
            const int digit = std::isdigit(c) ? c - '0' : (base == 16 && std::isxdigit(c)) ? std::tolower(c) - 'a' + 10 : -1;
            if (digit < 0) {
                Error(e->Row(), std::string("'") + name + "' of <" + e->ValueStr() + "> is not a number: \"" + s + "\"");
                return false;
            }
            v = v * base + digit;
        }
        if (negative) v = -v;
        if (v < low || v > high) {
            Error(e->Row(), std::string("'") + name + "' of <" + e->ValueStr() + "> is out of range: " + s);
            return false;
        }
        value = v;
        return true;
    }

    bool Id(const TiXmlElement* e, uint32_t& id) {
        int64_t value = 0;
        if (!Number(e, "id", 0, 65535, value, true)) return false;
        id = static_cast<uint32_t>(value);
        return true;
    }

    // The text with its escapes; false after an error.
    bool Text(const TiXmlElement* e, const std::string& raw, std::u16string& out) {
        std::string decoded;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                decoded.push_back(raw[i]);
                continue;
            }
            const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
            switch (next) {
                case 't':
                    decoded.push_back('\t');
                    break;
                case 'n':
                    decoded.push_back('\n');
                    break;
                case 'r':
                    decoded.push_back('\r');
                    break;
                case '\\':
                    decoded.push_back('\\');
                    break;
                case '"':
                    decoded.push_back('"');
                    break;
                default:
                    Error(e->Row(), std::string("unknown escape '\\") + (next != '\0' ? std::string(1, next) : "") +
                                        "' in <" + e->ValueStr() + ">");
                    return false;
            }
            ++i;
        }
        out = Platform::Utf8ToUtf16(decoded);
        return true;
    }

    bool TextAttribute(const TiXmlElement* e, const char* name, std::u16string& out, bool required) {
        const char* text = e->Attribute(name);
        if (text == nullptr) {
            if (required) Error(e->Row(), "<" + e->ValueStr() + "> has no '" + name + "'");
            out.clear();
            return !required;
        }
        return Text(e, text, out);
    }


    // Applies the style words of the attribute to style and exStyle.
    void Styles(const TiXmlElement* e, const char* attribute, const std::vector<const SWord*>& words, uint32_t& style,
                uint32_t& exStyle) {
        const char* text = e->Attribute(attribute);
        if (text == nullptr) return;
        std::istringstream in(text);
        std::string word;
        while (in >> word) {
            const SWord* found = nullptr;
            for (const SWord* w : words) {
                if (word == w->word) found = w;
            }
            if (found == nullptr) {
                Error(e->Row(), "unknown style '" + word + "' of <" + e->ValueStr() + ">");
                continue;
            }
            uint32_t& target = found->extended ? exStyle : style;
            target = (target & ~found->clear) | found->set;
        }
    }

    void Remember(const char* kind, uint32_t id, int line) {
        const std::string key(kind);
        for (const auto& [name, entry] : m_Set.origins) {
            if (name == key && entry.first == id) {
                Error(line, std::string("duplicate ") + kind + " " + std::to_string(id) + " (first at " +
                                entry.second.file + ":" + std::to_string(entry.second.line) + ")");
                return;
            }
        }
        m_Set.origins.push_back({key, {id, SOrigin{m_File, line}}});
    }

    void ReadStrings(const TiXmlElement* strings) {
        CheckAttributes(strings, {});
        for (const TiXmlElement* e = strings->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
            if (e->ValueStr() != "s") {
                Error(e->Row(), "unknown element <" + e->ValueStr() + "> in <strings>");
                continue;
            }
            CheckAttributes(e, {"id"});
            SString entry;
            if (!Id(e, entry.id)) continue;
            if (e->FirstChildElement() != nullptr) {
                Error(e->Row(), "unknown element <" + e->FirstChildElement()->ValueStr() + "> in <s>");
                continue;
            }
            const char* text = e->GetText();
            if (!Text(e, text != nullptr ? text : "", entry.text)) continue;
            Remember("string", entry.id, e->Row());
            m_Set.strings.push_back(std::move(entry));
        }
    }

    void ReadMenuItems(const TiXmlElement* parent, int depth, SMenu& menu) {
        for (const TiXmlElement* e = parent->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
            SMenuItem item;
            item.depth = depth;
            const std::string& name = e->ValueStr();
            if (name == "popup") {
                CheckAttributes(e, {"text"});
                item.flags = W::MF_POPUP;
                if (!TextAttribute(e, "text", item.text, true)) continue;
                menu.items.push_back(item);
                ReadMenuItems(e, depth + 1, menu);
            } else if (name == "item") {
                CheckAttributes(e, {"id", "text", "grayed", "checked"});
                if (!Id(e, item.id) || !TextAttribute(e, "text", item.text, true)) continue;
                int64_t flag = 0;
                if (Number(e, "grayed", 0, 1, flag, false) && flag != 0) item.flags |= W::MF_GRAYED;
                if (Number(e, "checked", 0, 1, flag, false) && flag != 0) item.flags |= W::MF_CHECKED;
                menu.items.push_back(item);
            } else if (name == "separator") {
                CheckAttributes(e, {});
                item.flags = W::MF_SEPARATOR;
                menu.items.push_back(item);
            } else {
                Error(e->Row(), "unknown element <" + name + "> in <" + parent->ValueStr() + ">");
            }
        }
    }

    void ReadMenu(const TiXmlElement* e) {
        CheckAttributes(e, {"id"});
        SMenu menu;
        if (!Id(e, menu.id)) return;
        ReadMenuItems(e, 0, menu);
        Remember("menu", menu.id, e->Row());
        m_Set.menus.push_back(std::move(menu));
    }

    bool KeyOf(const TiXmlElement* e, const std::string& name, uint16_t& key, bool& shift) {
        shift = false;
        if (name.size() == 1 && (std::isupper(static_cast<unsigned char>(name[0])) || std::isdigit(static_cast<unsigned char>(name[0])))) {
            key = static_cast<uint16_t>(name[0]);
            return true;
        }
        if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' &&
            std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            const int n = name.size() == 2 ? name[1] - '0' : (name[1] - '0') * 10 + (name[2] - '0');
            if (n >= 1 && n <= 12) {
                key = static_cast<uint16_t>(W::VK_F1 + n - 1);
                return true;
            }
        }
        for (const SNamedKey& named : kNamedKeys) {
            if (name == named.name) {
                key = named.key;
                shift = named.shift;
                return true;
            }
        }
        Error(e->Row(), "unknown key '" + name + "' of <key>");
        return false;
    }

    void ReadAccelerators(const TiXmlElement* table) {
        CheckAttributes(table, {"id"});
        SAcceleratorTable accelerators;
        if (!Id(table, accelerators.id)) return;
        for (const TiXmlElement* e = table->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
            if (e->ValueStr() != "key") {
                Error(e->Row(), "unknown element <" + e->ValueStr() + "> in <accelerators>");
                continue;
            }
            CheckAttributes(e, {"vk", "mods", "cmd"});
            const char* vk = e->Attribute("vk");
            int64_t command = 0;
            if (vk == nullptr) {
                Error(e->Row(), "<key> has no 'vk'");
                continue;
            }
            if (!Number(e, "cmd", 1, 65535, command, true)) continue;
            SAccelerator key;
            bool shift = false;
            if (!KeyOf(e, vk, key.key, shift)) continue;
            key.flags = W::FVIRTKEY | (shift ? W::FSHIFT : 0);
            key.command = static_cast<uint16_t>(command);
            if (const char* mods = e->Attribute("mods")) {
                std::string words(mods);
                std::replace(words.begin(), words.end(), '+', ' ');
                std::istringstream in(words);
                std::string word;
                bool ok = true;
                while (in >> word) {
                    if (word == "ctrl") {
                        key.flags |= W::FCONTROL;
                    } else if (word == "shift") {
                        key.flags |= W::FSHIFT;
                    } else if (word == "alt") {
                        key.flags |= W::FALT;
                    } else {
                        Error(e->Row(), "unknown modifier '" + word + "' of <key>");
                        ok = false;
                    }
                }
                if (!ok) continue;
            }
            accelerators.keys.push_back(key);
        }
        Remember("accelerator table", accelerators.id, table->Row());
        m_Set.accelerators.push_back(std::move(accelerators));
    }

    bool Box(const TiXmlElement* e, int16_t& x, int16_t& y, int16_t& cx, int16_t& cy) {
        int64_t v[4] = {};
        const char* names[4] = {"x", "y", "w", "h"};
        bool ok = true;
        for (int i = 0; i < 4; ++i) ok = Number(e, names[i], i < 2 ? -32768 : 0, 32767, v[i], true) && ok;
        x = static_cast<int16_t>(v[0]);
        y = static_cast<int16_t>(v[1]);
        cx = static_cast<int16_t>(v[2]);
        cy = static_cast<int16_t>(v[3]);
        return ok;
    }

    void ReadDialog(const TiXmlElement* e) {
        CheckAttributes(e, {"id", "caption", "x", "y", "w", "h", "style"});
        SDialog dialog;
        if (!Id(e, dialog.id)) return;
        if (!TextAttribute(e, "caption", dialog.caption, false) || !Box(e, dialog.x, dialog.y, dialog.cx, dialog.cy)) return;
        if (e->Attribute("style") == nullptr) {
            dialog.style = W::WS_POPUP | W::WS_CAPTION | W::WS_SYSMENU | W::DS_MODALFRAME;
        }
        std::vector<const SWord*> words;
        for (const SWord& w : kWindowWords) words.push_back(&w);
        for (const SWord& w : kDialogWords) words.push_back(&w);
        Styles(e, "style", words, dialog.style, dialog.exStyle);
        for (const TiXmlElement* c = e->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
            if (c->ValueStr() != "control") {
                Error(c->Row(), "unknown element <" + c->ValueStr() + "> in <dialog>");
                continue;
            }
            ReadControl(c, dialog);
        }
        Remember("dialog", dialog.id, e->Row());
        m_Set.dialogs.push_back(std::move(dialog));
    }

    void ReadControl(const TiXmlElement* e, SDialog& dialog) {
        CheckAttributes(e, {"kind", "id", "text", "x", "y", "w", "h", "style"});
        const char* kindName = e->Attribute("kind");
        if (kindName == nullptr) {
            Error(e->Row(), "<control> has no 'kind'");
            return;
        }
        const SControlKind* kind = nullptr;
        for (const SControlKind& k : ControlKinds()) {
            if (std::string_view(kindName) == k.kind) kind = &k;
        }
        if (kind == nullptr) {
            Error(e->Row(), std::string("unknown kind '") + kindName + "' of <control>");
            return;
        }
        SControl control;
        control.className = kind->className;
        control.style = kind->style;
        int64_t id = kind->defaultId;
        if (!Number(e, "id", -1, 65535, id, kind->defaultId == 0) && (kind->defaultId == 0 || e->Attribute("id") != nullptr)) {
            return;
        }
        control.id = static_cast<int32_t>(id);
        if (!TextAttribute(e, "text", control.text, false) || !Box(e, control.x, control.y, control.cx, control.cy)) return;
        std::vector<const SWord*> words;
        for (const SWord& w : kWindowWords) words.push_back(&w);
        for (const SWord& w : kind->words) words.push_back(&w);
        Styles(e, "style", words, control.style, control.exStyle);
        if (control.id > 0) {
            for (const SControl& other : dialog.controls) {
                if (other.id == control.id) {
                    Error(e->Row(), "duplicate control " + std::to_string(control.id) + " in dialog " +
                                        std::to_string(dialog.id));
                    return;
                }
            }
        }
        dialog.controls.push_back(std::move(control));
    }

    void ReadToolbar(const TiXmlElement* e) {
        CheckAttributes(e, {"id", "bitmap", "button"});
        SToolbar toolbar;
        int64_t bitmap = 0;
        int64_t button = 0;
        if (!Id(e, toolbar.id)) return;
        const bool haveBitmap = Number(e, "bitmap", 1, 65535, bitmap, true);
        if (!Number(e, "button", 1, 1024, button, true) || !haveBitmap) return;
        toolbar.bitmap = static_cast<uint32_t>(bitmap);
        toolbar.buttonWidth = static_cast<uint16_t>(button);
        for (const TiXmlElement* b = e->FirstChildElement(); b != nullptr; b = b->NextSiblingElement()) {
            if (b->ValueStr() == "separator") {
                CheckAttributes(b, {});
                toolbar.commands.push_back(0);
            } else if (b->ValueStr() == "button") {
                CheckAttributes(b, {"cmd"});
                int64_t command = 0;
                if (Number(b, "cmd", 1, 65535, command, true)) toolbar.commands.push_back(static_cast<uint16_t>(command));
            } else {
                Error(b->Row(), "unknown element <" + b->ValueStr() + "> in <toolbar>");
            }
        }
        Remember("toolbar", toolbar.id, e->Row());
        m_Set.toolbars.push_back(std::move(toolbar));
    }

    void ReadImage(const TiXmlElement* e) {
        CheckAttributes(e, {"id", "kind", "file", "width", "height", "hotspot"});
        SImage image;
        if (!Id(e, image.id)) return;
        const char* kind = e->Attribute("kind");
        const std::string kindName = kind != nullptr ? kind : "";
        if (kindName == "bitmap") {
            image.kind = 1;
        } else if (kindName == "cursor") {
            image.kind = 2;
        } else if (kindName == "icon") {
            image.kind = 3;
        } else {
            Error(e->Row(), kind == nullptr ? "<image> has no 'kind'" : "unknown kind '" + kindName + "' of <image>");
            return;
        }
        const char* file = e->Attribute("file");
        if (file == nullptr || file[0] == '\0') {
            Error(e->Row(), "<image> has no 'file'");
            return;
        }
        image.file = file;
        int64_t width = 0;
        int64_t height = 0;
        const bool haveWidth = Number(e, "width", 1, 16384, width, true);
        if (!Number(e, "height", 1, 16384, height, true) || !haveWidth) return;
        image.width = static_cast<uint16_t>(width);
        image.height = static_cast<uint16_t>(height);
        if (const char* hotspot = e->Attribute("hotspot")) {
            int hx = 0;
            int hy = 0;
            char tail = 0;
            if (sscanf(hotspot, "%d,%d%c", &hx, &hy, &tail) != 2 || hx < 0 || hy < 0 || hx >= width || hy >= height) {
                Error(e->Row(), std::string("'hotspot' of <image> is not a point inside the image: \"") + hotspot + "\"");
                return;
            }
            image.hotX = static_cast<int16_t>(hx);
            image.hotY = static_cast<int16_t>(hy);
        }
        Remember(image.kind == 1 ? "bitmap" : image.kind == 2 ? "cursor" : "icon", image.id, e->Row());
        m_Set.images.push_back(std::move(image));
    }

    std::string m_File;
    SResourceSet& m_Set;
    std::vector<SDiagnostic>& m_Errors;
    bool m_Ok = true;
};

std::vector<std::string> XmlFilesOf(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return files;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) files.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadSetFiles(const std::string& folder, SResourceSet& set, std::vector<SDiagnostic>& errors) {
    bool ok = true;
    for (const std::string& file : XmlFilesOf(folder)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            errors.push_back(SDiagnostic{file, 1, "cannot read the file"});
            ok = false;
            continue;
        }
        ok = ParseScript(file, text.str(), set, errors) && ok;
    }
    return ok;
}

std::string CppText(std::u16string_view text) {
    std::string out = "u\"";
    char buffer[16];
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x80) {
            snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += "\\uFFFD";
        } else if (c > 0xFFFF) {
            snprintf(buffer, sizeof buffer, "\\U%08X", c);
            out += buffer;
        } else {
            snprintf(buffer, sizeof buffer, "\\u%04X", c);
            out += buffer;
        }
    }
    out += "\"";
    return out;
}

std::string CppNarrowText(std::string_view text) {
    std::string out = "\"";
    char buffer[8];
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
    }
    return out + "\"";
}

std::string Hex(uint32_t value) {
    char buffer[16];
    snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

}  // namespace

bool ParseScript(const std::string& file, const std::string& text, SResourceSet& set, std::vector<SDiagnostic>& errors) {
    CScriptReader reader(file, set, errors);
    return reader.Read(text);
}

bool ReadFolder(const std::string& folder, std::vector<SResourceSet>& sets, std::vector<SDiagnostic>& errors) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        errors.push_back(SDiagnostic{folder, 1, "no such resource folder"});
        return false;
    }
    sets.clear();
    bool ok = true;
    SResourceSet neutral;
    ok = ReadSetFiles(folder, neutral, errors) && ok;
    sets.push_back(std::move(neutral));
    const std::pair<const char*, uint16_t> languages[] = {{"en", 0x0409}, {"de", 0x0407}};
    for (const auto& [name, language] : languages) {
        const std::string sub = folder + "/" + name;
        if (stat(sub.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        SResourceSet set;
        set.language = language;
        set.folder = name;
        ok = ReadSetFiles(sub, set, errors) && ok;
        sets.push_back(std::move(set));
    }
    // Language folders other than these are refused.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "en" || name == "de") continue;
            const std::string path = folder + "/" + name;
            if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                errors.push_back(SDiagnostic{path, 1, "unknown language folder '" + name + "' (en and de are known)"});
                ok = false;
            }
        }
        closedir(dir);
    }
    return CheckSets(sets, errors) && ok;
}

bool CheckSets(const std::vector<SResourceSet>& sets, std::vector<SDiagnostic>& errors) {
    bool ok = true;
    const SResourceSet* neutral = nullptr;
    std::vector<const SResourceSet*> languages;
    for (const SResourceSet& set : sets) {
        if (set.language == 0) {
            neutral = &set;
        } else {
            languages.push_back(&set);
        }
    }
    auto has = [](const SResourceSet& set, const std::string& kind, uint32_t id) {
        return std::any_of(set.origins.begin(), set.origins.end(),
                           [&](const auto& entry) { return entry.first == kind && entry.second.first == id; });
    };
    for (const SResourceSet* set : languages) {
        for (const auto& [kind, entry] : set->origins) {
            const SOrigin& origin = entry.second;
            const std::string name = kind + " " + std::to_string(entry.first);
            if (neutral != nullptr && has(*neutral, kind, entry.first)) {
                errors.push_back(SDiagnostic{origin.file, origin.line, "duplicate " + name + " (also language-neutral)"});
                ok = false;
            }
            for (const SResourceSet* other : languages) {
                if (other != set && !has(*other, kind, entry.first)) {
                    errors.push_back(SDiagnostic{origin.file, origin.line,
                                                 name + " is in the " + set->folder + " resources only (missing in " +
                                                     other->folder + ")"});
                    ok = false;
                }
            }
        }
    }
    return ok;
}

std::string EmitCpp(const std::string& prefix, const std::string& source, const std::vector<SResourceSet>& sets) {
    std::ostringstream out;
    out << "// Generated by rescomp from " << source << "; do not edit.\n";
    out << "#include \"Platform/Win/Resources/ResourceTables.h\"\n\n";
    out << "namespace {\n\nusing namespace Platform::Win::Resources;\n\n";
    for (const SResourceSet& set : sets) {
        const std::string name = prefix + "_" + (set.folder.empty() ? std::string("neutral") : set.folder);
        const auto span = [&](const std::string& array, size_t count, const char* type) {
            return count == 0 ? "std::span<const " + std::string(type) + ">()" : "std::span<const " + std::string(type) + ">(" + array + ")";
        };
        if (!set.strings.empty()) {
            out << "const SString k" << name << "Strings[] = {\n";
            for (const SString& s : set.strings) out << "    {" << s.id << ", " << CppText(s.text) << "},\n";
            out << "};\n";
        }
        for (const SMenu& menu : set.menus) {
            if (menu.items.empty()) continue;
            out << "const SMenuItem k" << name << "Menu" << menu.id << "[] = {\n";
            for (const SMenuItem& item : menu.items) {
                out << "    {" << item.depth << ", " << Hex(item.flags) << ", " << item.id << ", " << CppText(item.text)
                    << "},\n";
            }
            out << "};\n";
        }
        if (!set.menus.empty()) {
            out << "const SMenu k" << name << "Menus[] = {\n";
            for (const SMenu& menu : set.menus) {
                out << "    {" << menu.id << ", "
                    << (menu.items.empty() ? "std::span<const SMenuItem>()"
                                           : "std::span<const SMenuItem>(k" + name + "Menu" + std::to_string(menu.id) + ")")
                    << "},\n";
            }
            out << "};\n";
        }
        for (const SAcceleratorTable& table : set.accelerators) {
            if (table.keys.empty()) continue;
            out << "const SAccelerator k" << name << "Accel" << table.id << "[] = {\n";
            for (const SAccelerator& key : table.keys) {
                out << "    {" << Hex(key.flags) << ", " << Hex(key.key) << ", " << key.command << "},\n";
            }
            out << "};\n";
        }
        if (!set.accelerators.empty()) {
            out << "const SAcceleratorTable k" << name << "Accelerators[] = {\n";
            for (const SAcceleratorTable& table : set.accelerators) {
                out << "    {" << table.id << ", "
                    << (table.keys.empty() ? "std::span<const SAccelerator>()"
                                           : "std::span<const SAccelerator>(k" + name + "Accel" + std::to_string(table.id) + ")")
                    << "},\n";
            }
            out << "};\n";
        }
        for (const SDialog& dialog : set.dialogs) {
            if (dialog.controls.empty()) continue;
            out << "const SDialogControl k" << name << "Dialog" << dialog.id << "[] = {\n";
            for (const SControl& c : dialog.controls) {
                out << "    {\"" << c.className << "\", " << c.id << ", " << CppText(c.text) << ", " << Hex(c.style) << ", "
                    << Hex(c.exStyle) << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << "},\n";
            }
            out << "};\n";
        }
        if (!set.dialogs.empty()) {
            out << "const SDialog k" << name << "Dialogs[] = {\n";
            for (const SDialog& d : set.dialogs) {
                out << "    {" << d.id << ", " << CppText(d.caption) << ", " << Hex(d.style) << ", " << Hex(d.exStyle) << ", "
                    << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", "
                    << (d.controls.empty() ? "std::span<const SDialogControl>()"
                                           : "std::span<const SDialogControl>(k" + name + "Dialog" + std::to_string(d.id) + ")")
                    << "},\n";
            }
            out << "};\n";
        }
        for (const SToolbar& toolbar : set.toolbars) {
            if (toolbar.commands.empty()) continue;
            out << "const uint16_t k" << name << "Toolbar" << toolbar.id << "[] = {";
            for (size_t i = 0; i < toolbar.commands.size(); ++i) out << (i == 0 ? "" : ", ") << toolbar.commands[i];
            out << "};\n";
        }
        if (!set.toolbars.empty()) {
            out << "const SToolbar k" << name << "Toolbars[] = {\n";
            for (const SToolbar& t : set.toolbars) {
                out << "    {" << t.id << ", " << t.bitmap << ", " << t.buttonWidth << ", "
                    << (t.commands.empty() ? "std::span<const uint16_t>()"
                                           : "std::span<const uint16_t>(k" + name + "Toolbar" + std::to_string(t.id) + ")")
                    << "},\n";
            }
            out << "};\n";
        }
        if (!set.images.empty()) {
            out << "const SImage k" << name << "Images[] = {\n";
            for (const SImage& image : set.images) {
                out << "    {" << image.id << ", static_cast<EImageKind>(" << static_cast<int>(image.kind) << "), "
                    << CppNarrowText(image.file) << ", " << image.width << ", " << image.height << ", " << image.hotX << ", "
                    << image.hotY << "},\n";
            }
            out << "};\n";
        }
        out << "const SResourceSet k" << name << "Set{" << Hex(set.language) << ", "
            << span("k" + name + "Strings", set.strings.size(), "SString") << ", "
            << span("k" + name + "Menus", set.menus.size(), "SMenu") << ", "
            << span("k" + name + "Accelerators", set.accelerators.size(), "SAcceleratorTable") << ", "
            << span("k" + name + "Dialogs", set.dialogs.size(), "SDialog") << ", "
            << span("k" + name + "Toolbars", set.toolbars.size(), "SToolbar") << ", "
            << span("k" + name + "Images", set.images.size(), "SImage") << "};\n";
        out << "[[maybe_unused]] const bool k" << name << "Registered = RegisterResourceSet(&k" << name << "Set);\n\n";
    }
    out << "}  // namespace\n";
    return out.str();
}

}  // namespace Rescomp
