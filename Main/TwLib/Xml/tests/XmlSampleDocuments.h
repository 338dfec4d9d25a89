#pragma once
// Generated XML documents in the shapes of the game's files, for benchmarks
// and fuzz seeds: a Config type file and a map's "MapData.xml".

#include <cstdio>
#include <string>

namespace Tw::Testing {

// A type file in the shape of the Config files: a "root" block with a
// "Logic" part and one element per type with attributes and nested values.
inline std::string MakeTypeFile(int typeCount) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n <Logic>\r\n";
    char line[512];
    for (int i = 0; i < 50; ++i) {
        snprintf(line, sizeof line, "  <Setting%d>%d.25</Setting%d>\r\n", i, i * 3, i);
        xml += line;
    }
    xml += " </Logic>\r\n <Types>\r\n";
    for (int i = 0; i < typeCount; ++i) {
        snprintf(line, sizeof line,
                 "  <Type id=\"Type_%05d\" value=\"%d\">\r\n   <Class>EGL::CSettler</Class>\r\n"
                 "   <MaxHealth>%d</MaxHealth>\r\n   <Speed>%d.5</Speed>\r\n   <Name>Type &#x26; %d</Name>\r\n"
                 "   <Categories>\r\n    <Category>Military</Category>\r\n    <Category>Worker</Category>\r\n"
                 "   </Categories>\r\n",
                 i, i + 1, 100 + i % 400, i % 700, i);
        xml += line;
        xml += "   <Behaviors>\r\n";
        for (int b = 0; b < 3; ++b) {
            snprintf(line, sizeof line,
                     "    <Behavior classname=\"EGL::CBehavior%d\">\r\n     <Range>%d.</Range>\r\n"
                     "     <Effect>Effect_%d</Effect>\r\n     <Enabled>true</Enabled>\r\n    </Behavior>\r\n",
                     b, 100 * b + i % 50, (i + b) % 97);
            xml += line;
        }
        xml += "   </Behaviors>\r\n  </Type>\r\n";
    }
    xml += " </Types>\r\n</root>\r\n";
    return xml;
}

// A map's "MapData.xml": map properties, entity creators, roads and walls.
inline std::string MakeMapData(int entityCount) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n <MapProps classname=\"EGL::CMapProps\">\r\n"
        "  <Climate>Generic</Climate>\r\n  <Season>Summer</Season>\r\n </MapProps>\r\n <Entities>\r\n";
    char line[768];
    for (int i = 0; i < entityCount; ++i) {
        snprintf(line, sizeof line,
                 "  <Entity classname=\"EGL::CEntityCreator\">\r\n   <EntityType>Type_%05d</EntityType>\r\n"
                 "   <Position>\r\n    <X>%d.5</X>\r\n    <Y>%d.25</Y>\r\n   </Position>\r\n"
                 "   <Orientation>%d.</Orientation>\r\n   <PlayerID>%d</PlayerID>\r\n   <Health>%d</Health>\r\n"
                 "   <Name></Name>\r\n   <ScriptCommandLine></ScriptCommandLine>\r\n  </Entity>\r\n",
                 i % 900, (i * 37) % 51200, (i * 91) % 51200, (i * 13) % 360, i % 9, 100 + i % 50);
        xml += line;
    }
    xml += " </Entities>\r\n <Roads>\r\n";
    for (int i = 0; i < entityCount / 20; ++i) {
        snprintf(line, sizeof line,
                 "  <Road>\r\n   <X1>%d</X1>\r\n   <Y1>%d</Y1>\r\n   <X2>%d</X2>\r\n   <Y2>%d</Y2>\r\n  </Road>\r\n",
                 i * 100, i * 50, i * 100 + 400, i * 50 + 300);
        xml += line;
    }
    xml += " </Roads>\r\n <Walls>\r\n </Walls>\r\n</root>\r\n";
    return xml;
}

}  // namespace Tw::Testing
