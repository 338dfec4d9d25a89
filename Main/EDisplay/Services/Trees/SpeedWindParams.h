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

    // The defaults of SetWindDefaults (set by the constructor).
    int32_t NumMatrices = 0;
    SWindGains BendLowWind;
    SWindGains BendHighWind;
    SWindGains VibrationLowWind;
    SWindGains VibrationHighWind;
    SWindRange VibrationFrequency;
    SWindRange VibrationAngles;
    float MaxBendAngle = 0;
    float BranchStrengthExponent = 0;
    SWindRange GustStrength;  // min, max
    SWindRange GustDuration;  // min, max
    float GustsPerMinute = 0;
    SWindGains GustResponsiveness;
    float LeafStrengthExponent = 0;
    int32_t NumLeafAngles = 0;
    SWindGains RockLowWind;
    SWindGains RustleLowWind;
    SWindGains RockHighWind;
    SWindGains RustleHighWind;
    SWindRange RockFrequency;
    SWindRange RustleFrequency;
    SWindRange RockAngles;
    SWindRange RustleAngles;

private:
    std::string m_TokenErrors;
    std::string m_Message;
    int32_t m_Line = 0;
    std::map<std::string, int> m_Keys;
};

}  // namespace ED
