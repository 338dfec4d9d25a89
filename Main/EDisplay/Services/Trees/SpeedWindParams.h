#pragma once
// The tree wind's 58 parameters and their file, "config\SpeedWind.ini":
// one "Key=value" a line, keys exactly as named (case and spaces count),
// lines that are empty or begin with "[" or a space skipped.  A line
// without "=" or with an unknown key is a token error; any token error
// fails the parse, so none of the file's values are used.

#include <cstdint>
#include <istream>
#include <map>
#include <string>

namespace ED {

// The gains of a wind controller.
struct SWindGains {
    float P = 0.0f, I = 0.0f, D = 0.0f, A = 0.0f;
};

struct SWindRange {
    float Low = 0.0f, High = 0.0f;
};

class CSpeedWindParams {
public:
    CSpeedWindParams();

    // False when a token error occurred (or the stream had failed before).
    bool Parse(std::istream& stream);
    // False for a key that is not one of the 58 names.
    bool SetValue(const std::string& key, const std::string& value);
    void AddError(const std::string& message, const std::string& token);

    const std::string& GetErrorText() const { return m_TokenErrors; }
    const std::string& GetMessageText() const { return m_Message; }

    int32_t NumMatrices = 4;
    SWindGains BendLowWind{3.0f, 0.0f, 0.0f, 0.1f};
    SWindGains BendHighWind{3.0f, 0.0f, 0.0f, 0.1f};
    SWindGains VibrationLowWind{1.0f, 0.0f, 0.0f, 0.001f};
    SWindGains VibrationHighWind{10.0f, 0.0f, 0.0f, 0.1f};
    SWindRange VibrationFrequency{50.0f, 1000.0f};
    SWindRange VibrationAngles{4.0f, 3.0f};
    float MaxBendAngle = 60.0f;
    float BranchStrengthExponent = 3.0f;
    SWindRange GustStrength{0.05f, 0.45f};  // min, max
    SWindRange GustDuration{0.5f, 5.0f};    // min, max
    float GustsPerMinute = 15.0f;
    SWindGains GustResponsiveness{2.0f, 0.0f, 0.0f, 0.001f};
    float LeafStrengthExponent = 5.0f;
    int32_t NumLeafAngles = 6;
    SWindGains RockLowWind{0.2f, 0.01f, 0.0f, 0.0f};
    SWindGains RustleLowWind{0.5f, 0.05f, 0.0f, 0.0f};
    SWindGains RockHighWind{0.2f, 0.01f, 1.0f, 0.0f};
    SWindGains RustleHighWind{3.0f, 6.0f, 1.0f, 0.0f};
    SWindRange RockFrequency{10.0f, 50.0f};
    SWindRange RustleFrequency{50.0f, 500.0f};
    SWindRange RockAngles{4.0f, 2.0f};
    SWindRange RustleAngles{3.0f, 5.0f};

private:
    std::string m_TokenErrors;
    std::string m_Message;
    int32_t m_Line = 0;
    std::map<std::string, int> m_Keys;
};

}  // namespace ED
