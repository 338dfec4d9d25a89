#pragma once
// CPlayerColorManager: the player colours, logos and patterns the display
// needs, from "config\playercolor.xml": the block "Root" holding the
// collections "PlayerColors" (blocks "Color" with "Blue", "Green", "Red" and
// "Alpha", each a byte; a missing member stays 255), "PlayerLogos" (texts
// "Logo") and "PlayerPatterns" (texts "Pattern").

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {
class IFileSystem;
class ISerializer;
class IStream;
}  // namespace Tw

namespace Editor {

inline constexpr const char* kPlayerColorFile = "config\\playercolor.xml";
// A file larger than this is refused before it is read.
inline constexpr uint64_t kMaxPlayerColorFileSize = 1u << 20;
// The display keeps a colour for player 0 and the eight players.
inline constexpr size_t kDisplayPlayers = 9;

struct SPlayerColor {
    uint8_t Blue = 255;
    uint8_t Green = 255;
    uint8_t Red = 255;
    uint8_t Alpha = 255;
    // Bytes Blue, Green, Red, Alpha from the lowest up.
    uint32_t Packed() const {
        return uint32_t{Blue} | uint32_t{Green} << 8 | uint32_t{Red} << 16 | uint32_t{Alpha} << 24;
    }
};

class CPlayerColorManager {
public:
    // Appends what the file holds.  Throws Tw::CException when it is
    // missing or broken (the vectors then hold what they held before).
    void Load(Tw::IFileSystem& fileSystem, const Tw::CStr& path = kPlayerColorFile);
    void Load(Tw::IStream& stream);

    const std::vector<SPlayerColor>& GetColors() const { return m_Colors; }
    const std::vector<Tw::CStr>& GetLogos() const { return m_Logos; }
    const std::vector<Tw::CStr>& GetPatterns() const { return m_Patterns; }
    // Red, green, blue and alpha of every colour, 0..1 (the display's
    // player colour table).
    std::vector<float> GetColorTable() const;
    // The display's table of exactly kDisplayPlayers players: colours the
    // file lacks are white, colours beyond them are left out, so the display
    // never reads past the table whatever the file holds.
    std::vector<float> GetDisplayColorTable() const;

private:
    void Serialize(Tw::ISerializer* serializer);

    std::vector<SPlayerColor> m_Colors;
    std::vector<Tw::CStr> m_Logos;
    std::vector<Tw::CStr> m_Patterns;
};

// The process's manager, made on first use.
CPlayerColorManager& GetPlayerColorManager();
void ReleasePlayerColorManager();

}  // namespace Editor
