#pragma once
// How deep TinyXML went in a text, for checking the depth scan against it:
// every element the parser met stays in its tree, also when it gave up
// part-way, so the tree's depth is the deepest level it reached.  Only for
// texts the scan has let through (the parser descends once per level).

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "SoundLibrary/Config/SndFile.h"

inline uint32_t SndParsedDepth(std::string_view text) {
    std::string padded(text);
    padded.append(CSndFile::kTextPadding, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    uint32_t deepest = 0, depth = 0;
    const TiXmlNode* node = document.FirstChild();
    while (node != nullptr) {
        if (node->ToElement() != nullptr) deepest = std::max(deepest, depth + 1);
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node != nullptr && node->NextSibling() == nullptr) {
            node = node->Parent();
            if (node == &document) node = nullptr;
            else --depth;
        }
        if (node != nullptr) node = node->NextSibling();
    }
    return deepest;
}
