/*
 * Chooses and crossfades music files from a stack of play lists. The public calls change the stack
 * and note the wanted state, but a new file starts only in Update, where PlayStep asks the front
 * player for a name and opens a channel for it. Two channel handles are held, the current one and
 * the previous one fading out, with 0 for none. Setting m_Current to 0 makes the next PlayStep
 * fetch a new file.
 */
#include "SoundLibrary/Handlers/SndHandlerMusic.h"

#include <algorithm>
#include <cmath>

#include "Platform/Common/Clock.h"
#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Handlers/SndRandom.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Resources/SndResPlayListManager.h"
#include "SoundLibrary/Util/SndDiag.h"

namespace {

// Rows: the front list's type; columns: the requested type.
constexpr uint8_t kTransitions[kSndPlayListTypes][kSndPlayListTypes] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 0, 1, 1, 0, 1, 1, 1, 0},
    {1, 1, 1, 0, 1, 0, 1, 1, 1, 0}, {1, 0, 1, 1, 0, 0, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0, 1, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 0}, {1, 0, 1, 1, 0, 0, 1, 1, 1, 0}, {1, 0, 0, 0, 0, 0, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Bounds the redraws in NextFile, since a list may have nothing to draw but the entry just played.
constexpr int kMaxDraws = 255;
// PlayStep compares file names with this, so an entry whose file is named "X" would end its list.
const char* const kEndMarker = "X";

}  // namespace

// Both types are checked before the table is indexed. The table is not symmetric: front 2 refuses
// a request for 5, while front 5 accepts a request for 2.
bool SndPlayListTransitionAllowed(uint32_t front, uint32_t requested) {
    return front < kSndPlayListTypes && requested < kSndPlayListTypes && kTransitions[front][requested] != 0;
}

// --- the player

CSndHandlerMusicPlayList::CSndHandlerMusicPlayList(uint32_t type, const CSndResPlayListManager& lists) : m_Type(type) {
    if (const SndPlayList* list = lists.GetList(type)) {
        // The manager keeps at most 255 entries; 255 is "none".
        const size_t count = std::min(list->size(), size_t(kNone));
        for (size_t i = 0; i < count; ++i) m_Entries.push_back(*(*list)[i]);
    }
    if (m_Entries.empty())
        SndLog("CSndHandlerMusicPlayList::CSndHandlerMusicPlayList: playlist is empty! (PlayListType: %u)", type);
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        // The opener's chance is counted here although Draw skips the opener, which leaves room
        // for a draw that hits no entry.
        m_TotalChance += m_Entries[i].chance;
        if (m_Entries[i].type != SND_ENTRY_OPENER) continue;
        if (m_Opener != kNone)
            SndLog("CSndHandlerMusicPlayList::CSndHandlerMusicPlayList: there is more then one opener (PlayListType: %u)",
                   type);
        // With several openers the last one wins. Draw skips the others by type, so they are not
        // played.
        m_Opener = uint8_t(i);
    }
}

// Walks the running sum of chances until it reaches r, which lies in 0..m_TotalChance. With an
// opener of 20 and entries of 30 and 50, r is 0..100: up to 30 gives the first entry, 31..80 the
// second, and 81..100 gives kNone, which ends the list in NextFile.
uint8_t CSndHandlerMusicPlayList::Draw() const {
    const uint32_t r = SndRand() % (m_TotalChance + 1);
    uint32_t sum = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i].type == SND_ENTRY_OPENER) continue;
        sum += m_Entries[i].chance;
        if (sum >= r) return uint8_t(i);
    }
    return kNone;
}

std::string CSndHandlerMusicPlayList::NextFile() {
    // This reseeds the source shared by every caller of SndRand, not just this player.
    SndSeed(Platform::Clock::Get().GetTickCount());
    // An empty list answers "" rather than the end marker, so PlayStep neither plays anything nor
    // takes the player off the stack.
    if (m_Entries.empty()) return "";
    uint8_t choice = kNone;
    if (!m_Started && m_Opener != kNone) {
        m_Started = true;
        choice = m_Opener;
    } else if (m_Entries.size() >= 2) {
        int draws = 0;
        do {
            choice = Draw();
            ++draws;
        } while (choice == m_Current && draws < kMaxDraws);
        // Still the same entry after all the draws means nothing else could be drawn. A loop then
        // repeats, and other entries end the list. With an opener of chance 0 and one loop of
        // chance 100, each draw after the opener gives the loop, so it plays on.
        if (choice == m_Current && (choice == kNone || m_Entries[choice].type != SND_ENTRY_LOOP)) choice = kNone;
    } else {
        // A single entry plays once, when nothing is current yet, and again only if it is a loop.
        choice = m_Current == kNone || m_Entries[0].type == SND_ENTRY_LOOP ? 0 : kNone;
    }
    if (m_Started && m_StopAfterCurrent) choice = kNone;
    m_Previous = m_Current;
    m_Current = choice;
    return choice == kNone ? kEndMarker : m_Entries[choice].fileName;
}

bool CSndHandlerMusicPlayList::IsOpenerPlaying() const { return m_Opener != kNone && m_Current == m_Opener; }

// --- the handler

CSndHandlerMusic::CSndHandlerMusic(CSndSystem& system, CSndChannelHandler& channels,
                                   const CSndResPlayListManager& lists)
    : m_System(system), m_Channels(channels), m_Lists(lists) {}

// The requested state, volume and fade-in time survive a clear.
void CSndHandlerMusic::Clear() {
    m_Channels.ReleaseChannel(m_Current);
    m_Channels.ReleaseChannel(m_Previous);
    m_Current = m_Previous = 0;
    m_PlayLists.clear();
}

void CSndHandlerMusic::SetVolume(float volume) {
    // std::clamp would hand a NaN straight through, because its comparisons are all false. An
    // accepted volume reaches the channel at the next Update.
    if (!std::isnan(volume)) m_Volume = std::clamp(volume, 0.0f, 1.0f);
}

float CSndHandlerMusic::GetMusicVolume() const { return m_System.volumes.Compute(m_Volume, SND_KIND_MUSIC, 0, false); }

float CSndHandlerMusic::ChannelVolume() const { return m_System.volumes.Mix(m_Volume, SND_KIND_MUSIC, 0, false); }

CSndHandlerMusicPlayList* CSndHandlerMusic::GetPlayList(size_t index) const {
    return index < m_PlayLists.size() ? m_PlayLists[index].get() : nullptr;
}

void CSndHandlerMusic::Request(uint32_t state) {
    if (state == m_Requested) return;
    // Keeps the state from before the first change since the last Update, with 0 for no change.
    // Play, then Pause and Play within one frame leaves m_Before at SND_MUSIC_PLAY, so Update does
    // not resume a channel it had not paused.
    if (m_Before == 0) m_Before = m_Requested;
    m_Requested = state;
}

void CSndHandlerMusic::FadeOutCurrent(uint32_t ms) {
    // There is room for one fading channel, so an older one is cut off here before its handle is
    // overwritten.
    m_Channels.ReleaseChannel(m_Previous);
    m_Previous = m_Current;
    m_Channels.FadeOut(m_Previous, ms, 0.0f);
    m_Current = 0;
}

void CSndHandlerMusic::PlayPlayList(uint32_t type) {
    if (m_PlayLists.empty()) {
        m_PlayLists.push_front(std::make_unique<CSndHandlerMusicPlayList>(type, m_Lists));
        Request(SND_MUSIC_PLAY);
        return;
    }
    const uint32_t front = m_PlayLists.front()->GetType();
    if (front == type || !SndPlayListTransitionAllowed(front, type)) return;
    auto player = std::make_unique<CSndHandlerMusicPlayList>(type, m_Lists);
    m_FadeInTime = kChangeFadeMs;
    // Fronts of type 1, 4 and 6 stay underneath and go on later from where their player stood;
    // other fronts are replaced. From 1, a request for 2 gives the stack 2, 1, and a request for 3
    // then gives 3, 1.
    const bool frontResumes = front == 1 || front == 4 || front == 6;
    if (frontResumes && type != 1 && type != 6) m_PlayLists.push_front(std::move(player));
    else m_PlayLists.front() = std::move(player);
    Request(SND_MUSIC_PLAY);
    FadeOutCurrent(kChangeFadeMs);
}

void CSndHandlerMusic::RemovePlayList(uint32_t type) {
    // This must come before the erase, which would take away the front player being tested.
    // Players of this type deeper in the stack go without a fade.
    if (!m_PlayLists.empty() && m_PlayLists.front()->GetType() == type) FadeOutCurrent(kRemoveFadeMs);
    std::erase_if(m_PlayLists, [type](const auto& player) { return player->GetType() == type; });
}

void CSndHandlerMusic::RestartPlayList(uint32_t type) {
    if (!m_PlayLists.empty() && m_PlayLists.front()->GetType() == type) FadeOutCurrent(kRemoveFadeMs);
    // Players are replaced in place, which keeps the stack order. The new one copies the entries
    // afresh and begins with its opener again.
    for (auto& player : m_PlayLists)
        if (player->GetType() == type) player = std::make_unique<CSndHandlerMusicPlayList>(type, m_Lists);
}

void CSndHandlerMusic::StopPlayListAfterCurrent(uint32_t type) {
    for (auto& player : m_PlayLists)
        if (player->GetType() == type) player->SetStopAfterCurrent();
}

void CSndHandlerMusic::Update() {
    if (m_Previous != 0 && m_Channels.IsChannelFinished(m_Previous)) {
        m_Channels.ReleaseChannel(m_Previous);
        m_Previous = 0;
    }
    if (!m_PlayLists.empty()) {
        if (m_Requested == SND_MUSIC_PLAY) {
            if (m_Before == SND_MUSIC_PAUSE) m_Channels.ResumeChannel(m_Current);
            PlayStep();
        } else if (m_Requested == SND_MUSIC_PAUSE) {
            if (m_Before != SND_MUSIC_PAUSE) m_Channels.PauseChannel(m_Current);
        } else if (m_Requested == SND_MUSIC_STOP) {
            if (m_Before != SND_MUSIC_STOP) {
                m_PlayLists.front()->Reset();
                m_Channels.ReleaseChannel(m_Current);
                m_Current = 0;
                m_Before = 0;
                return;
            }
        }
    }
    m_Before = 0;
}

void CSndHandlerMusic::PlayStep() {
    CSndHandlerMusicPlayList& front = *m_PlayLists.front();
    std::string file;
    // A new file is due when no channel is held, when this player has not chosen yet, or when its
    // file has ended.
    if (m_Current == 0 || front.GetCurrent() == CSndHandlerMusicPlayList::kNone ||
        m_Channels.IsChannelFinished(m_Current))
        file = front.NextFile();
    if (file == kEndMarker) {
        // This destroys the player that front refers to, so nothing after it may use front. The
        // player below is asked at the next Update.
        m_PlayLists.pop_front();
    } else if (!file.empty()) {
        const uint32_t handle =
            m_Channels.RequestChannel(SND_CAT_MUSIC, SND_TYPE_2D_STREAM, 0, file, 0.5f, 255, 0.0f, 0,
                                      SND_FLAG_KEEP_WHILE_SILENT);
        if (handle != 0) {
            // The fade-in time is 0 until the first change of list sets it, and it then stays for
            // later files.
            m_Channels.FadeIn(handle, m_FadeInTime, ChannelVolume());
            if (m_Current != 0) {
                m_Channels.ReleaseChannel(m_Previous);
                m_Previous = m_Current;
                m_Channels.FadeOut(m_Previous, kNextFileFadeMs, 0.0f);
            }
            m_Current = handle;
        }
    }
    // A volume set during a fade would override the fade, so settings are followed only once it is
    // over.
    if (m_Current != 0 && !m_Channels.IsChannelFading(m_Current))
        m_Channels.SetChannelVolume(m_Current, ChannelVolume());
}
