/*
 * Reads the wind parameters from "Key=value" text into the record's fields. The constructor fills
 * in the defaults and numbers the keys by their place in one table; Parse splits the lines, and
 * SetValue finds a key's number and uses it as the index into a matching table of field pointers.
 * Lines that can't be used are gathered as error text while reading goes on, so one pass reports
 * them all.
 */
#include "EDisplay/Services/Trees/SpeedWindParams.h"

#include <cstdlib>

#include "EDisplay/Services/Trees/WindUtilities.h"

namespace ED {

namespace {

// The keys in the order of the record's fields.
constexpr const char* kSpeedWindKeys[] = {
    "NumMatrices",
    "BendLowWind.p", "BendLowWind.i", "BendLowWind.d", "BendLowWind.a",
    "BendHighWind.p", "BendHighWind.i", "BendHighWind.d", "BendHighWind.a",
    "VibrationLowWind.p", "VibrationLowWind.i", "VibrationLowWind.d", "VibrationLowWind.a",
    "VibrationHighWind.p", "VibrationHighWind.i", "VibrationHighWind.d", "VibrationHighWind.a",
    "VibrationFrequency.low", "VibrationFrequency.high",
    "VibrationAngles.low", "VibrationAngles.high",
    "MaxBendAngle",
    "BranchStrengthExponent",
    "GustStrength.min", "GustStrength.max",
    "GustDuration.min", "GustDuration.max",
    "GustsPerMinute",
    "GustResponsiveness.p", "GustResponsiveness.i", "GustResponsiveness.d", "GustResponsiveness.a",
    "LeafStrengthExponent",
    "NumLeafAngles",
    "RockLowWind.p", "RockLowWind.i", "RockLowWind.d", "RockLowWind.a",
    "RustleLowWind.p", "RustleLowWind.i", "RustleLowWind.d", "RustleLowWind.a",
    "RockHighWind.p", "RockHighWind.i", "RockHighWind.d", "RockHighWind.a",
    "RustleHighWind.p", "RustleHighWind.i", "RustleHighWind.d", "RustleHighWind.a",
    "RockFrequency.low", "RockFrequency.high",
    "RustleFrequency.low", "RustleFrequency.high",
    "RockAngles.low", "RockAngles.high",
    "RustleAngles.low", "RustleAngles.high",
};
// Checks the count only. The order must also match the pointer table in SetValue, or values land
// in the wrong fields.
static_assert(sizeof kSpeedWindKeys / sizeof kSpeedWindKeys[0] == 58, "the wind file has 58 keys");

}  // namespace

CSpeedWindParams::CSpeedWindParams() {
    SetWindDefaults(*this);
    int number = 0;
    for (const char* key : kSpeedWindKeys) m_Keys[key] = number++;
}

// Values are stored as lines are read, so after a failure the record is partly filled and should
// be dropped, as LoadText does. Errors and the line count are not reset, so use a fresh record for
// each parse.
bool CSpeedWindParams::Parse(std::istream& stream) {
    if (stream.fail()) {
        m_Message = "Empty data stream";
        return false;
    }
    // Whole lines, however long: a line is never cut into pieces that
    // could each be taken for a line of their own.
    std::string line;
    while (std::getline(stream, line)) {
        ++m_Line;
        // Text with Windows line ends leaves a carriage return here; without this a blank line
        // would count as a token error.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '[' || line[0] == ' ') continue;
        // The first "=" splits the line; a later one belongs to the value.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || !SetValue(line.substr(0, equals), line.substr(equals + 1))) {
            AddError("Unrecognized token", line);
        }
    }
    return m_TokenErrors.empty();
}

bool CSpeedWindParams::SetValue(const std::string& key, const std::string& value) {
    const auto found = m_Keys.find(key);
    if (found == m_Keys.end()) return false;
    const int number = found->second;
    // Numbers 0 and 33 are the two whole-number fields, handled apart because the table below
    // holds only float pointers.
    if (number == 0) {
        // Text that doesn't start with a number reads as 0 and still counts as success; only an
        // unknown key fails.
        NumMatrices = std::atoi(value.c_str());
        return true;
    }
    if (number == 33) {
        NumLeafAngles = std::atoi(value.c_str());
        return true;
    }
    const auto f = static_cast<float>(std::atof(value.c_str()));
    // Indexed by key number: "MaxBendAngle=30" has number 21 and writes the pointer at place 21.
    // The null entries at 0 and 33 keep the places aligned and are not reached, as both numbers
    // returned above.
    float* const fields[58] = {
        nullptr,
        &BendLowWind.P, &BendLowWind.I, &BendLowWind.D, &BendLowWind.A,
        &BendHighWind.P, &BendHighWind.I, &BendHighWind.D, &BendHighWind.A,
        &VibrationLowWind.P, &VibrationLowWind.I, &VibrationLowWind.D, &VibrationLowWind.A,
        &VibrationHighWind.P, &VibrationHighWind.I, &VibrationHighWind.D, &VibrationHighWind.A,
        &VibrationFrequency.Low, &VibrationFrequency.High,
        &VibrationAngles.Low, &VibrationAngles.High,
        &MaxBendAngle,
        &BranchStrengthExponent,
        &GustStrength.Low, &GustStrength.High,
        &GustDuration.Low, &GustDuration.High,
        &GustsPerMinute,
        &GustResponsiveness.P, &GustResponsiveness.I, &GustResponsiveness.D, &GustResponsiveness.A,
        &LeafStrengthExponent,
        nullptr,
        &RockLowWind.P, &RockLowWind.I, &RockLowWind.D, &RockLowWind.A,
        &RustleLowWind.P, &RustleLowWind.I, &RustleLowWind.D, &RustleLowWind.A,
        &RockHighWind.P, &RockHighWind.I, &RockHighWind.D, &RockHighWind.A,
        &RustleHighWind.P, &RustleHighWind.I, &RustleHighWind.D, &RustleHighWind.A,
        &RockFrequency.Low, &RockFrequency.High,
        &RustleFrequency.Low, &RustleFrequency.High,
        &RockAngles.Low, &RockAngles.High,
        &RustleAngles.Low, &RustleAngles.High,
    };
    *fields[number] = f;
    return true;
}

void CSpeedWindParams::AddError(const std::string& message, const std::string& token) {
    m_TokenErrors += message + " [line " + std::to_string(m_Line) + ", '" + token + "']";
}

}  // namespace ED
