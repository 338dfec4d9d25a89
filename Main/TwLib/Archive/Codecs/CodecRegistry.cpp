/*
 * Finds ciphers, block codecs and keys by identifier in three fixed arrays inside one static
 * object, with a linear scan over the filled part. Registration appends at the count, or fills
 * gaps in a present codec, and the getters turn a missing entry into null or 0. Entries are never
 * removed or moved, so a pointer into a table stays valid. Nothing here locks, so registration and
 * key changes must not overlap lookups on other threads.
 */
#include "TwLib/Archive/Codecs/CodecRegistry.h"

#include <cstring>

namespace Tw {
namespace {

struct SCipherEntry {
    uint32_t Identifier;
    CipherFunction Encipher;
    CipherFunction Decipher;
    uint32_t Parameters[2];
};

// Encode is null for a decode-only codec. Parameter 0 and a null Export mean "not set", which lets
// a later call add them.
struct SBlockCodecEntry {
    uint32_t Identifier;
    BlockEncodeFunction Encode;
    BlockDecodeFunction Decode;
    uint32_t Parameter;
    BlockDecodeFunction Export;
};

struct SCodecKeyEntry {
    uint32_t Identifier;
    uint32_t Length;
    uint8_t Key[16];
};

struct SRegistry {
    SCipherEntry Ciphers[kMaxCiphers];
    uint32_t CipherCount;
    SBlockCodecEntry Codecs[kMaxBlockCodecs];
    uint32_t CodecCount;
    SCodecKeyEntry Keys[kMaxCodecKeys];
    uint32_t KeyCount;
};

// Zero-initialised before any dynamic initialiser runs, so registering from a static constructor
// in another file finds empty tables.
SRegistry g_Registry{};

SCipherEntry* FindCipher(uint32_t identifier) {
    for (uint32_t i = 0; i < g_Registry.CipherCount; ++i) {
        if (g_Registry.Ciphers[i].Identifier == identifier) return &g_Registry.Ciphers[i];
    }
    return nullptr;
}

SBlockCodecEntry* FindCodec(uint32_t identifier) {
    for (uint32_t i = 0; i < g_Registry.CodecCount; ++i) {
        if (g_Registry.Codecs[i].Identifier == identifier) return &g_Registry.Codecs[i];
    }
    return nullptr;
}

}  // namespace

bool RegisterCipher(uint32_t identifier, CipherFunction encipher, CipherFunction decipher) {
    if (identifier == 0 || (encipher == nullptr && decipher == nullptr)) return false;
    if (FindCipher(identifier) != nullptr || g_Registry.CipherCount >= kMaxCiphers) return false;
    g_Registry.Ciphers[g_Registry.CipherCount++] = SCipherEntry{identifier, encipher, decipher, {0, 0}};
    return true;
}

// A parameter or export may arrive first: (id, null, null, 7, null) creates an entry without
// operations, and its encode and decode then stay null, since a present identifier refuses them.
bool RegisterBlockCodec(uint32_t identifier, BlockEncodeFunction encode, BlockDecodeFunction decode, uint32_t parameter,
                        BlockDecodeFunction exportOperation) {
    if (identifier == 0) return false;
    if (encode == nullptr && decode == nullptr && parameter == 0 && exportOperation == nullptr) return false;
    // Tested before the lookup, so a full table also refuses additions to a present codec.
    if (g_Registry.CodecCount >= kMaxBlockCodecs) return false;
    if (SBlockCodecEntry* present = FindCodec(identifier)) {
        if (encode != nullptr || decode != nullptr) return false;
        // Both must be unset: a codec that already has a parameter cannot get its export in a
        // later call.
        if (present->Parameter != 0 || present->Export != nullptr) return false;
        present->Parameter = parameter;
        present->Export = exportOperation;
        return true;
    }
    g_Registry.Codecs[g_Registry.CodecCount++] =
        SBlockCodecEntry{identifier, encode, decode, parameter, exportOperation};
    return true;
}

CipherFunction GetEncipher(uint32_t identifier) {
    const SCipherEntry* entry = FindCipher(identifier);
    return entry != nullptr ? entry->Encipher : nullptr;
}

CipherFunction GetDecipher(uint32_t identifier) {
    const SCipherEntry* entry = FindCipher(identifier);
    return entry != nullptr ? entry->Decipher : nullptr;
}

BlockEncodeFunction GetBlockEncoder(uint32_t identifier) {
    const SBlockCodecEntry* entry = FindCodec(identifier);
    return entry != nullptr ? entry->Encode : nullptr;
}

BlockDecodeFunction GetBlockDecoder(uint32_t identifier) {
    const SBlockCodecEntry* entry = FindCodec(identifier);
    return entry != nullptr ? entry->Decode : nullptr;
}

BlockDecodeFunction GetBlockExport(uint32_t identifier) {
    const SBlockCodecEntry* entry = FindCodec(identifier);
    return entry != nullptr ? entry->Export : nullptr;
}

uint32_t GetBlockCodecParameter(uint32_t identifier) {
    const SBlockCodecEntry* entry = FindCodec(identifier);
    return entry != nullptr ? entry->Parameter : 0;
}

// Hands out a pointer into the table, not a copy: SetCodecKey for the same identifier changes the
// bytes behind it. Both outputs are written on a miss too, and either may be null.
void GetCodecKey(uint32_t identifier, const uint8_t** key, uint32_t* keyLength) {
    const uint8_t* foundKey = nullptr;
    uint32_t foundLength = 0;
    for (uint32_t i = 0; i < g_Registry.KeyCount; ++i) {
        if (g_Registry.Keys[i].Identifier == identifier) {
            foundKey = g_Registry.Keys[i].Key;
            foundLength = g_Registry.Keys[i].Length;
            break;
        }
    }
    if (key != nullptr) *key = foundKey;
    if (keyLength != nullptr) *keyLength = foundLength;
}

bool SetCodecKey(uint32_t identifier, const uint8_t* key, uint32_t keyLength) {
    if (identifier == 0 || key == nullptr || keyLength == 0 || keyLength > 16) return false;
    SCodecKeyEntry* entry = nullptr;
    for (uint32_t i = 0; i < g_Registry.KeyCount; ++i) {
        if (g_Registry.Keys[i].Identifier == identifier) entry = &g_Registry.Keys[i];
    }
    if (entry == nullptr) {
        // Only a new identifier needs room; replacing a key works with all slots taken.
        if (g_Registry.KeyCount >= kMaxCodecKeys) return false;
        entry = &g_Registry.Keys[g_Registry.KeyCount++];
    }
    entry->Identifier = identifier;
    entry->Length = keyLength;
    // Clears the tail of a longer old key: 4 bytes over 16 leave 12 zeros.
    memset(entry->Key, 0, sizeof(entry->Key));
    memcpy(entry->Key, key, keyLength);
    return true;
}

}  // namespace Tw
