/*
 * Converts the editor's settings to and from XML in memory, and moves those bytes to and from
 * disk. One function describes the block layout for both directions, so writer and reader cannot
 * drift apart. Saving serializes everything before the file is touched; loading hands each block
 * to its owner as it goes, so an error keeps the earlier blocks. The disk functions turn a
 * Tw::CException into a log line and false, while the stream functions let it through.
 */
#include "MapEditor/Settings/EditorSettingsFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/SettingsDiskFile.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

constexpr int32_t kMinMainWindowWidth = 640;
constexpr int32_t kMinMainWindowHeight = 480;
// A settings file is a few kilobytes; anything far larger is not one.
constexpr uint32_t kMaxSettingsFileSize = 16u << 20;

// True when the file at the path already holds exactly these bytes.  Closing
// the editor without a change then leaves the file alone: no rewrite, no
// flush to the disk, no new file in its place.
bool FileHolds(const std::string& diskPath, const Tw::CMemoryStream& bytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(diskPath, error);
    // A missing file sets the error and counts as different, so the caller goes on to write it.
    // Comparing sizes first avoids reading a file that cannot match.
    if (error || size != bytes.GetSize()) return false;
    try {
        Tw::CMemoryStream current;
        ReadSettingsDiskFile(diskPath, kMaxSettingsFileSize, current);
        // The size is compared again because the file may have changed since the first query, and
        // memcmp must not run past the shorter buffer.
        return current.GetSize() == bytes.GetSize() &&
               (bytes.GetSize() == 0 || std::memcmp(current.GetData(), bytes.GetData(), bytes.GetSize()) == 0);
    } catch (const Tw::CException&) {
        // A file that cannot be read counts as different, which leaves the decision to the write
        // that follows.
        return false;
    }
}

// The file's blocks, in order, in either direction.
void SerializeEditorSettings(Tw::ISerializer* serializer, SWindowRect& mainWindow, bool& mainWindowRead,
                             ConfigManager& config, ToolDialogPositions& tools, bool& toolsRead) {
    // The order of the blocks is part of the file format: moving one changes both what is written
    // and what the reader expects.
    serializer->BeginOfBlock("MapEditorSettings", 1, 1, 0);

    serializer->BeginOfBlock("MainWnd", 1, 1, 0);
    serializer->BeginOfBlock("MainWindowRect", 1, 1, 0);
    mainWindow.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->EndOfBlock();
    // Set as soon as the rectangle's blocks are closed, so a failure in a later block does not
    // discard it.
    mainWindowRead = true;

    serializer->BeginOfBlock("Display", 1, 1, 0);
    config.Serialize(serializer);
    serializer->EndOfBlock();

    serializer->BeginOfBlock("ToolManager", 1, kToolManagerSettingsVersion, 0);
    // When reading, false means that the collection was read but its positions were not taken; the
    // reading continues with the next block.
    toolsRead = tools.Serialize(serializer);
    serializer->EndOfBlock();

    // Written empty, ignored when read.
    serializer->BeginOfBlock("RenderOptions", 1, 1, Tw::SerializationFlagOptional);
    serializer->EndOfBlock();

    serializer->EndOfBlock();
}

}  // namespace

SWindowRect CorrectMainWindowRect(SWindowRect rect) {
    // Left and Top are settled before the size is measured, because moving an edge changes the
    // width. With Left -50 and Right 300, Left becomes 0, the width of 300 is below 640, and Right
    // becomes 640.
    if (rect.Left < 0) rect.Left = 0;
    if (rect.Top < 0) rect.Top = 0;
    // Off every screen: kept where the enlarged rectangle still fits the
    // coordinate range.
    if (rect.Left > INT32_MAX - kMinMainWindowWidth) rect.Left = INT32_MAX - kMinMainWindowWidth;
    if (rect.Top > INT32_MAX - kMinMainWindowHeight) rect.Top = INT32_MAX - kMinMainWindowHeight;
    // The difference is taken in 64 bits, since a far negative Right would overflow 32. The sum
    // cannot overflow, because Left is at most INT32_MAX - 640 by now.
    if (static_cast<int64_t>(rect.Right) - rect.Left < kMinMainWindowWidth) rect.Right = rect.Left + kMinMainWindowWidth;
    if (static_cast<int64_t>(rect.Bottom) - rect.Top < kMinMainWindowHeight) {
        rect.Bottom = rect.Top + kMinMainWindowHeight;
    }
    return rect;
}

void WriteEditorSettings(Tw::IStream& stream, const SWindowRect& mainWindow, ConfigManager& config,
                         ToolDialogPositions& tools) {
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
    // The shared function takes the rectangle by non-const reference, because reading fills it, so
    // writing works on a copy. The two flags are needed only for the call.
    SWindowRect rect = mainWindow;
    bool written = false;
    bool toolsWritten = false;
    SerializeEditorSettings(writer.get(), rect, written, config, tools, toolsWritten);
    writer->Finish();
}

void ReadEditorSettings(Tw::CMemoryStream& stream, SEditorSettingsRead& result, ConfigManager& config,
                        ToolDialogPositions& tools) {
    // A stream that was just filled may stand at its end; reading has to start at the first byte.
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    SWindowRect rect;
    bool rectRead = false;
    // Its destructor hands over the rectangle on a normal return and also while an exception
    // unwinds, which is how the rectangle survives an error in a later block. It must be declared
    // after rect and rectRead, because it refers to them and has to be destroyed first.
    struct SApplyRect {
        SEditorSettingsRead& result;
        SWindowRect& rect;
        bool& read;
        ~SApplyRect() {
            if (!read) return;
            result.MainWindowRead = true;
            result.MainWindow = CorrectMainWindowRect(rect);
        }
    } apply{result, rect, rectRead};
    SerializeEditorSettings(reader.get(), rect, rectRead, config, tools, result.ToolDialogsRead);
}

bool SaveEditorSettingsFile(const std::string& diskPath, const SWindowRect& mainWindow, ConfigManager& config,
                            ToolDialogPositions& tools) {
    try {
        Tw::CMemoryStream stream;
        WriteEditorSettings(stream, mainWindow, config, tools);
        // The stream is complete at this point, so an error during serialization leaves the file
        // on disk untouched.
        if (!FileHolds(diskPath, stream)) Tw::WriteFileReplacing(diskPath, stream);
        return true;
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("The editor settings could not be saved: %s\n", e.GetMessage().c_str());
        return false;
    }
}

bool LoadEditorSettingsFile(const std::string& diskPath, SEditorSettingsRead& result, ConfigManager& config,
                            ToolDialogPositions& tools) {
    std::error_code error;
    // A missing file returns false without a log line, unlike a file that fails to read.
    if (!std::filesystem::is_regular_file(diskPath, error)) return false;
    try {
        Tw::CMemoryStream stream;
        ReadSettingsDiskFile(diskPath, kMaxSettingsFileSize, stream);
        ReadEditorSettings(stream, result, config, tools);
        return true;
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("The editor settings could not be read: %s\n", e.GetMessage().c_str());
        return false;
    }
}
