// Feeds arbitrary bytes to the sound library's description readers as every
// kind of description file and as a play list, then lets a music player draw
// from the list.  Bad input must end in fewer resources and messages to the
// sinks, never a crash, a hang or memory the file cannot justify.  The seeds
// include files nested tens of thousands of levels deep, in plain elements
// and behind the parser's UTF-8 steps, and the depth scan that guards the
// parser is checked against the depth the parser reaches in every input it
// lets through.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "SoundLibrary/Config/SndXmlDepth.h"
#include "SoundLibrary/Handlers/SndHandlerMusic.h"
#include "SoundLibrary/Resources/SndResFxManagers.h"
#include "SoundLibrary/Resources/SndResPlayListManager.h"
#include "SoundLibrary/Testing/SndParsedDepth.h"
#include "SoundLibrary/Testing/SndTestHost.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char* kSeed = R"(<Sounds>
  <FXCategory><Name>Default</Name><Volume>50</Volume><RepeatMin>2</RepeatMin><RepeatMax>4</RepeatMax></FXCategory>
  <FX><Name>Hit</Name><Category>default</Category><FileName>a.wav</FileName><RepeatMin>5</RepeatMin></FX>
  <FX2D><Name>Click</Name><FileName>c.wav</FileName></FX2D>
  <FXSoundPoint><Name>Brook</Name><Resistance>true</Resistance><FileName>b.wav</FileName></FXSoundPoint>
  <FXGroup><Name>G</Name><StartValue>3</StartValue></FXGroup>
  <FXSpeech><Name>S</Name><FileName>s.mp3</FileName></FXSpeech>
  <FXAtmoSet><Name>A</Name><SoundDelayMin>5</SoundDelayMin>
    <FXAtmoSetSound><FileName>x.wav</FileName><VolumeMax>9</VolumeMax></FXAtmoSetSound></FXAtmoSet>
  <PlayListEntry><FileName>o.mp3</FileName><Type>OPENER</Type></PlayListEntry>
  <PlayListEntry><FileName>n.mp3</FileName><Chance>20</Chance><Type>NORMAL</Type></PlayListEntry>
  <PlayListEntry><FileName>l.mp3</FileName><Chance>5</Chance><Type>loop</Type></PlayListEntry>
</Sounds>)";

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

CSndTestHost& Host() {
    static CSndTestHost host;
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        TwFuzz::WriteSeed(folder, "sounds.xml", kSeed);
        TwFuzz::WriteSeed(folder, "deep.xml",
                          "<Sounds>" + Repeated("<FX>", 40000) + Repeated("</FX>", 40000) + "</Sounds>");
        // In UTF-8 a lead byte carries the parser over the "</" after it.
        TwFuzz::WriteSeed(folder, "deep-utf8.xml",
                          "<?xml version=\"1.0\"?><Sounds>" + Repeated("<FX>\xE0</FX>", 40000) + "</Sounds>");
        std::error_code ignored;
        const auto sound = TwFuzz::SampleSharedFolder() / "config" / "sound";
        for (const auto& entry : std::filesystem::directory_iterator(sound, ignored))
            if (entry.path().extension() == ".xml")
                TwFuzz::WriteSeed(folder, entry.path().filename().string(), TwFuzz::ReadDiskFile(entry.path()));
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CSndTestHost& host = Host();
    host.logs.clear();
    host.asserts.clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    host.Put("input.xml", text);
    const uint32_t depth = SndXmlDepth(text);
    if (depth <= kSndMaxXmlDepth && SndParsedDepth(text) > depth) abort();

    CSndResFxCategoryManager categories;
    categories.LoadDescriptions("input.xml");
    CSndResFxManager fx(&categories);
    CSndResFx2DManager fx2D(&categories);
    CSndResFxSoundPointManager points(&categories);
    CSndResFxGroupManager groups(&categories);
    CSndResFxSpeechManager speech;
    CSndResFxAtmoSetManager atmo;
    for (CSndResFxManagerBase* manager :
         std::initializer_list<CSndResFxManagerBase*>{&fx, &fx2D, &points, &groups, &speech, &atmo}) {
        manager->LoadDescriptions("input.xml");
        for (const auto& [name, resource] : manager->GetResources()) {
            SndDumpLines lines;
            resource->Dump(lines);
        }
    }

    CSndResPlayListManager lists;
    lists.LoadPlayList("input.xml", 1);
    CSndHandlerMusicPlayList player(1, lists);
    for (int i = 0; i < 8; ++i) player.NextFile();
    return 0;
}
