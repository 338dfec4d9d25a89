#pragma once
// How deep the XML parser would nest elements in a text, found before it
// parses: TinyXML descends once per element level, so a file of some ten
// thousand nested elements would overflow the stack.  The scan follows the
// parser's own reading of the text (its whitespace, names, attribute values,
// comments, CDATA, declarations and its UTF-8 steps, with zeros after the
// last byte as the parser gets them) without building anything, and so finds
// the depth the parser would reach, also in a text it would refuse part-way.

#include <cstdint>
#include <string_view>

// Files of the sound library never nest deeper than this.
constexpr uint32_t kSndMaxXmlDepth = 128;

// The deepest element level the parser reaches in `text`; once the scan
// passes `limit` it stops and answers limit + 1.
uint32_t SndXmlDepth(std::string_view text, uint32_t limit = kSndMaxXmlDepth);
