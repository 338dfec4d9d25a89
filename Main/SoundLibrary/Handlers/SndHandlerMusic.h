#pragma once
// Music from play lists.  The handler keeps a stack of players, the front
// one playing; each player chooses its next file from the entries of its
// play-list type: the opener first and once, then entries weighted by their
// chance, never the same one twice in a row, loops repeating, and the end
// marker "X" when the list is done, whereupon the player below takes over.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "SoundLibrary/Resources/SndResFx.h"

class CSndSystem;
class CSndChannelHandler;
class CSndResPlayListManager;

// Play-list types the game side uses: 1 background, 2 small and 3 large
// combat, 4 the scripts' event list, 5 music locations, 6 the user
// interface, 8 the scripts' own list.
constexpr uint32_t kSndPlayListTypes = 10;
// Whether a play list of type `requested` may follow one of type `front`.
bool SndPlayListTransitionAllowed(uint32_t front, uint32_t requested);

class alignas(16) CSndHandlerMusicPlayList {
public:
    static constexpr uint8_t kNone = 255;

    // Copies the entries of the type (a list reports when it is empty or
    // has more than one opener).
    CSndHandlerMusicPlayList(uint32_t type, const CSndResPlayListManager& lists);
    virtual ~CSndHandlerMusicPlayList() = default;

    // The next file name, "X" when the list is done, or empty for an empty
    // list.
    std::string NextFile();
    bool IsOpenerPlaying() const;
    void Reset() { m_Current = kNone; }

    uint32_t GetType() const { return m_Type; }
    uint8_t GetCurrent() const { return m_Current; }
    uint8_t GetPrevious() const { return m_Previous; }
    uint8_t GetOpener() const { return m_Opener; }
    bool IsStarted() const { return m_Started; }
    uint32_t GetTotalChance() const { return m_TotalChance; }
    void SetStopAfterCurrent() { m_StopAfterCurrent = true; }

private:
    uint8_t Draw() const;

    uint32_t m_Type;
    uint8_t m_Current = kNone;
    uint8_t m_Previous = kNone;
    uint8_t m_Opener = kNone;
    bool m_Started = false;
    bool m_StopAfterCurrent = false;
    uint32_t m_TotalChance = 0;
    std::vector<CSndResPlayListEntry> m_Entries;
};

// Requested music states.
enum ESndMusicState : uint32_t { SND_MUSIC_PLAY = 1, SND_MUSIC_PAUSE = 2, SND_MUSIC_STOP = 3 };

class alignas(16) CSndHandlerMusic {
public:
    static constexpr uint32_t kChangeFadeMs = 400;
    static constexpr uint32_t kRemoveFadeMs = 500;
    static constexpr uint32_t kNextFileFadeMs = 100;

    CSndHandlerMusic(CSndSystem& system, CSndChannelHandler& channels, const CSndResPlayListManager& lists);
    // Releases both channels and deletes every player.
    virtual void Clear();
    virtual ~CSndHandlerMusic() = default;
    CSndHandlerMusic(const CSndHandlerMusic&) = delete;
    CSndHandlerMusic& operator=(const CSndHandlerMusic&) = delete;

    void PlayPlayList(uint32_t type);
    void RemovePlayList(uint32_t type);
    void RestartPlayList(uint32_t type);
    void StopPlayListAfterCurrent(uint32_t type);
    void Pause() { Request(SND_MUSIC_PAUSE); }
    void Play() { Request(SND_MUSIC_PLAY); }
    // Once per frame.
    void Update();

    // The player at that place of the stack (0 plays), or null.
    CSndHandlerMusicPlayList* GetPlayList(size_t index) const;
    size_t GetPlayListCount() const { return m_PlayLists.size(); }
    // The music volume heard (0 while muted).
    float GetMusicVolume() const;
    // The music volume, clamped to 0..1; a value that is not a number is
    // refused.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }

    uint32_t GetRequestedState() const { return m_Requested; }
    uint32_t GetCurrentChannel() const { return m_Current; }
    uint32_t GetPreviousChannel() const { return m_Previous; }
    uint32_t GetFadeInTime() const { return m_FadeInTime; }

private:
    // The volume the music channel is given (the channel carries the mute).
    float ChannelVolume() const;
    void Request(uint32_t state);
    void PlayStep();
    // The current channel becomes the previous one (the old previous one is
    // released) and fades out.
    void FadeOutCurrent(uint32_t ms);

    CSndSystem& m_System;
    CSndChannelHandler& m_Channels;
    const CSndResPlayListManager& m_Lists;
    uint32_t m_Requested = SND_MUSIC_STOP;
    uint32_t m_Before = 0;
    std::deque<std::unique_ptr<CSndHandlerMusicPlayList>> m_PlayLists;
    uint32_t m_Current = 0;
    uint32_t m_Previous = 0;
    float m_Volume = 0.5f;
    uint32_t m_FadeInTime = 0;
};
