#pragma once
// The environment's XML files written out for tests: value sets and
// sequences below config/EnvironmentSettings/.

#include <filesystem>
#include <sstream>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"

namespace EnvironmentTest {

inline constexpr const char* kFolder = "config/EnvironmentSettings/";

inline std::string Scalar(const std::string& name, const std::string& value) {
    return "<ScalarSetting><Name>" + name + "</Name><Data><Value>" + value + "</Value></Data></ScalarSetting>";
}
inline std::string Color(const std::string& name, int r, int g, int b, int a) {
    return "<ColorSetting><Name>" + name + "</Name><Data><Value><R>" + std::to_string(r) + "</R><G>" +
           std::to_string(g) + "</G><B>" + std::to_string(b) + "</B><A>" + std::to_string(a) +
           "</A></Value></Data></ColorSetting>";
}
// The vector's members as the file names them.
inline std::string Vector(const std::string& name, float x, float y, float z) {
    std::ostringstream s;
    s << "<VectorSetting><Name>" << name << "</Name><Data><Value><Y>" << x << "</Y><X>" << y << "</X><Z>" << z
      << "</Z></Value></Data></VectorSetting>";
    return s.str();
}
inline std::string SetBody(const std::string& scalars, const std::string& colors = "",
                           const std::string& vectors = "") {
    return "<ScalarSettings>" + scalars + "</ScalarSettings><VectorSettings>" + vectors +
           "</VectorSettings><ColorSettings>" + colors + "</ColorSettings>";
}
inline std::string SetFile(const std::string& scalars, const std::string& colors = "",
                           const std::string& vectors = "") {
    return std::string(EDConfigTest::kXmlHead) + "<root>" + SetBody(scalars, colors, vectors) + "</root>";
}
inline std::string SequenceFile(const std::string& entries) {
    return std::string(EDConfigTest::kXmlHead) + "<root><SequenceEntries>" + entries + "</SequenceEntries></root>";
}
inline std::string Entry(const std::string& time, const std::string& body) {
    return "<SequenceEntry><Time>" + time + "</Time><EnvironmentSettings>" + body +
           "</EnvironmentSettings></SequenceEntry>";
}

// A file below the working folder that a save must not write: none at the
// start, its folder there (so that a save would succeed), gone at the end.
class CStrayFile {
public:
    explicit CStrayFile(const std::string& relative) : m_Path(std::filesystem::current_path() / relative) {
        std::error_code error;
        std::filesystem::remove(m_Path, error);
        std::filesystem::create_directories(m_Path.parent_path(), error);
    }
    ~CStrayFile() {
        std::error_code error;
        std::filesystem::remove(m_Path, error);
    }
    bool Exists() const { return std::filesystem::exists(m_Path); }

private:
    std::filesystem::path m_Path;
};

}  // namespace EnvironmentTest
