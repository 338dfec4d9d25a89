#pragma once
// The play lists: per play-list type, the ordered entries of its file.  A
// list holds at most 255 entries (the players number them in 8 bits, 255
// being "none"); the rest of a longer file is dropped with a log line.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SoundLibrary/Resources/SndResFx.h"

class CSndHandlerMusic;

using SndPlayList = std::vector<std::unique_ptr<CSndResPlayListEntry>>;

class alignas(16) CSndResPlayListManager {
public:
    static constexpr size_t kMaxEntries = 255;

    virtual ~CSndResPlayListManager() = default;

    // Replaces the list of `type` by the "PlayListEntry" elements of the file
    // and tells the music handler.
    void LoadPlayList(const std::string& path, uint32_t type);
    void ClearType(uint32_t type);
    // The entries of a type (null when the type has no list).
    const SndPlayList* GetList(uint32_t type) const;

    void SetMusicHandler(CSndHandlerMusic* music) { m_Music = music; }

private:
    std::map<uint32_t, SndPlayList> m_Lists;
    CSndHandlerMusic* m_Music = nullptr;
};
