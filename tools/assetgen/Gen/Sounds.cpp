// The sample sounds: short tones, chirps and noise bursts as 16-bit mono WAV
// files, and one piece of music as MP3 (libsndfile's MPEG encoder; where the
// library has none, the same music as WAV data under the .mp3 name, which
// the sound system recognises by content).  Paths are those the sound
// descriptions of base/shr/config/sound name, under "sounds/low", and the
// talking head's voice under "voices".

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Recipes.h"

namespace AssetGen {
namespace {

// Synthesises short sounds as doubles around -1..1, turns them into 16-bit samples and adds the
// encoded bytes to the asset set. Tones, chirps and noise bursts are each built sample by sample,
// and melodies are tones joined end to end. SnWav writes its header by hand, while SnMp3 lets
// libsndfile write through callbacks into a memory buffer. MakeSounds drives it all and picks WAV
// data when the MP3 result comes back empty. Seeds are fixed, so the noise is the same on every
// run.
constexpr int kSnRate = 22050;
constexpr double kSnPi = 3.14159265358979323846;

using Samples = std::vector<double>;  // -1..1

// A fixed-seed noise source.
struct SnNoise {
    // The state wraps modulo 2^32. Next drops the low 8 bits, which repeat soonest in such a
    // generator, and scales the remaining 24 to -1 up to just below 1.
    uint32_t state;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// Fractions of a frame are cut off: 0.03 s is 661.5 frames and gives 661.
uint32_t SnFrames(double seconds) { return uint32_t(seconds * kSnRate); }

// Attack and release ramps of `ms` milliseconds, so a sound starts and ends
// without a click.
void SnRamp(Samples& s, double ms) {
    // Capping at half the length keeps the two ramps from overlapping in a very short sound. At 5
    // ms the ramp is 110 frames; an empty sound gives 0 and skips the loop, so nothing is divided
    // by zero.
    const size_t n = std::min(s.size() / 2, size_t(ms * kSnRate / 1000));
    for (size_t i = 0; i < n; ++i) {
        const double g = double(i) / double(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// Adds the octave at 0.3 of the fundamental's strength, so the peak can't exceed 1.3 times
// `amplitude`. `decay` is per second: at 2.5 the level falls to 1/e after 0.4 s.
Samples SnTone(double seconds, double hz, double amplitude, double decay) {
    Samples s(SnFrames(seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kSnRate;
        s[i] = amplitude * std::exp(-decay * t) * (std::sin(2 * kSnPi * hz * t) + 0.3 * std::sin(4 * kSnPi * hz * t));
    }
    SnRamp(s, 5);
    return s;
}

// A rising chirp, as a bird's call.
Samples SnChirp(double seconds, double fromHz, double toHz, double amplitude) {
    Samples s(SnFrames(seconds));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double u = double(i) / double(s.size());
        // The phase is summed step by step because the pitch changes; multiplying the current
        // pitch by the time would sweep too far. A `toHz` below `fromHz` makes the call fall, as
        // for animal.wav.
        phase += 2 * kSnPi * (fromHz + (toHz - fromHz) * u) / kSnRate;
        // The half-sine envelope starts at zero and ends close to it, so no SnRamp is needed.
        s[i] = amplitude * std::sin(phase) * std::sin(kSnPi * u);
    }
    return s;
}

// Noise through a one-pole low-pass (`smooth` 0..1, higher is darker).
Samples SnNoiseBurst(double seconds, double amplitude, double smooth, double decay, uint32_t seed) {
    Samples s(SnFrames(seconds));
    SnNoise noise{seed};
    double low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // A weighted mean of the old value and new noise stays within -1..1 while `smooth` is in
        // 0..1. Higher values also make the burst quieter, not just darker.
        low = smooth * low + (1 - smooth) * noise.Next();
        s[i] = amplitude * low * std::exp(-decay * double(i) / kSnRate);
    }
    SnRamp(s, 5);
    return s;
}

// A few notes one after another.
Samples SnMelody(const std::vector<double>& notes, double noteSeconds) {
    Samples s;
    for (double hz : notes) {
        // Each note carries its own ramps, so the joins between notes don't click.
        Samples note = SnTone(noteSeconds, hz, 0.35, 2.0);
        s.insert(s.end(), note.begin(), note.end());
    }
    return s;
}

std::vector<int16_t> SnPcm(const Samples& s) {
    std::vector<int16_t> pcm(s.size());
    // Clamping comes first because a value past full scale would not fit 16 bits. The result runs
    // from -32767 to 32767.
    for (size_t i = 0; i < s.size(); ++i) pcm[i] = int16_t(std::lround(std::clamp(s[i], -1.0, 1.0) * 32767));
    return pcm;
}

// Lowest byte first, as WAV requires, whatever the host's byte order: 22050 in four bytes is 22 56
// 00 00 in hex.
void SnPut(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> SnWav(const Samples& s) {
    const std::vector<int16_t> pcm = SnPcm(s);
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the 44-byte header. For 661 frames the data is
    // 1322 bytes and this field 1358.
    SnPut(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    SnPut(out, 16, 4);
    SnPut(out, 1, 2);  // PCM
    SnPut(out, 1, 2);  // mono
    SnPut(out, kSnRate, 4);
    // Bytes per second, then bytes per frame and bits per sample; the three must agree with 16-bit
    // mono.
    SnPut(out, kSnRate * 2, 4);
    SnPut(out, 2, 2);
    SnPut(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    SnPut(out, dataBytes, 4);
    for (int16_t v : pcm) SnPut(out, uint16_t(v), 2);
    return out;
}

// libsndfile writing into memory.
struct SnMemory {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t SnLength(void* user) { return sf_count_t(static_cast<SnMemory*>(user)->bytes.size()); }
sf_count_t SnSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<SnMemory*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : sf_count_t(m->bytes.size());
    // Only the lower bound is held; a position past the end is allowed, and SnRead then returns 0.
    m->position = std::max<sf_count_t>(0, base + offset);
    return m->position;
}
sf_count_t SnRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<SnMemory*>(user);
    const sf_count_t available = std::max<sf_count_t>(0, sf_count_t(m->bytes.size()) - m->position);
    const sf_count_t n = std::min(count, available);
    if (n > 0) std::memcpy(out, m->bytes.data() + m->position, size_t(n));
    m->position += n;
    return n;
}
sf_count_t SnWrite(const void* in, sf_count_t count, void* user) {
    auto* m = static_cast<SnMemory*>(user);
    const size_t end = size_t(m->position + count);
    // Grows the buffer only when needed, so writing after a seek back overwrites in place. A gap
    // left by seeking past the end is filled with zeros.
    if (end > m->bytes.size()) m->bytes.resize(end);
    std::memcpy(m->bytes.data() + m->position, in, size_t(count));
    m->position += count;
    return count;
}
sf_count_t SnTell(void* user) { return static_cast<SnMemory*>(user)->position; }

// The MP3 encoding of the samples, or empty when libsndfile cannot write one.
std::vector<uint8_t> SnMp3(const Samples& s) {
    // The callbacks must stand in the order of the struct's fields: length, seek, read, write,
    // tell.
    SF_VIRTUAL_IO io{&SnLength, &SnSeek, &SnRead, &SnWrite, &SnTell};
    SnMemory memory;
    SF_INFO info{};
    info.samplerate = kSnRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (file == nullptr) return {};
    const std::vector<int16_t> pcm = SnPcm(s);
    const bool written = sf_write_short(file, pcm.data(), sf_count_t(pcm.size())) == sf_count_t(pcm.size());
    // Closing lets the encoder flush what it still holds into `memory`, so the bytes are complete
    // only after this call and `memory` must outlive `file`.
    sf_close(file);
    return written ? memory.bytes : std::vector<uint8_t>{};
}

}  // namespace

void MakeSounds(CAssetSet& set) {
    const std::string fx = "base/shr/sounds/low/fx/", ambient = "base/shr/sounds/low/ambient/",
                      speech = "base/shr/sounds/low/speech/", music = "base/shr/sounds/low/music/";
    set.Add(fx + "hit.wav", SnWav(SnNoiseBurst(0.15, 0.8, 0.3, 25, 11)));
    set.Add(fx + "hit2.wav", SnWav(SnNoiseBurst(0.12, 0.8, 0.5, 30, 12)));
    set.Add(fx + "sword.wav", SnWav(SnTone(0.3, 1320, 0.4, 12)));
    set.Add(fx + "click.wav", SnWav(SnTone(0.03, 2000, 0.3, 60)));
    set.Add(fx + "bell.wav", SnWav(SnTone(1.2, 660, 0.4, 2.5)));
    set.Add(fx + "hammer.wav", SnWav(SnNoiseBurst(0.2, 0.9, 0.7, 20, 13)));
    set.Add(fx + "collapse.wav", SnWav(SnNoiseBurst(1.0, 0.9, 0.9, 3, 14)));
    set.Add(fx + "animal.wav", SnWav(SnChirp(0.4, 300, 180, 0.4)));
    set.Add(ambient + "forest.wav", SnWav(SnNoiseBurst(2.0, 0.25, 0.95, 0, 21)));
    set.Add(ambient + "water.wav", SnWav(SnNoiseBurst(2.0, 0.3, 0.6, 0, 22)));
    set.Add(ambient + "bird.wav", SnWav(SnChirp(0.25, 2500, 4200, 0.35)));
    set.Add(ambient + "wind.wav", SnWav(SnNoiseBurst(1.5, 0.3, 0.98, 0.5, 23)));
    set.Add(ambient + "rain.wav", SnWav(SnNoiseBurst(2.0, 0.35, 0.2, 0, 24)));
    set.Add(ambient + "town.wav", SnWav(SnNoiseBurst(2.0, 0.3, 0.8, 0.5, 25)));
    set.Add(speech + "hello.wav", SnWav(SnMelody({220, 247, 196}, 0.2)));
    const Samples theme = SnMelody({262, 330, 392, 330, 294, 349, 440, 349}, 0.35);
    std::vector<uint8_t> mp3 = SnMp3(theme);
    set.Add(music + "theme.mp3", mp3.empty() ? SnWav(theme) : std::move(mp3));
    // The talking head's voice, a syllable each time its jaw opens.
    Samples voice;
    for (int syllable = 0; syllable < 12; ++syllable) {
        // The pitch steps through 180, 230, 280, 205 and 255 Hz and then repeats, so neighbouring
        // syllables differ.
        Samples sound = SnTone(0.2, 180.0 + 25.0 * ((syllable * 7) % 5), 0.4, 6.0);
        voice.insert(voice.end(), sound.begin(), sound.end());
    }
    std::vector<uint8_t> spoken = SnMp3(voice);
    set.Add("base/shr/voices/d_talkinghead/idle.mp3", spoken.empty() ? SnWav(voice) : std::move(spoken));
    set.Add(music + "opener.wav", SnWav(SnMelody({392, 523, 659, 784}, 0.3)));
    set.Add(music + "combat.wav", SnWav(SnMelody({196, 196, 233, 196, 175, 196}, 0.25)));
    set.Add(music + "winter.wav", SnWav(SnMelody({330, 294, 262, 247}, 0.4)));
}

}  // namespace AssetGen
