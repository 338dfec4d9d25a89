#pragma once
// The kit's last error: every kit call that fails records which plug-in
// failed (0 for the kit's core), a code and a message; GetLastError reads
// it back, as the engine does when it reports a failing kit call.

#include <cstdint>
#include <string>

namespace Platform::Kit {

struct Error {
    int32_t pluginID;
    int32_t errorCode;
};

enum ErrorCode : int32_t {
    ERR_NONE = 0,
    ERR_OUT_OF_ORDER = 1,    // a lifecycle call in the wrong state
    ERR_FAILED = 2,          // a step that failed (a fail point, a refused request)
    ERR_INVALID_ARGUMENT = 3,
    ERR_NO_DEVICE = 4,       // needs a started engine
    ERR_DEVICE = 5,          // the device refused a request
    ERR_NOT_FOUND = 6,       // a file, chunk or name that is not there
    ERR_BAD_DATA = 7,        // a stream that breaks the format or its limits
    ERR_IO = 8,              // a file system refused a read, write or open
    ERR_PLUGIN_LOCKED = 9,   // plug-in data registered after objects exist
    ERR_LIMIT = 10,          // a fixed limit was reached (file slots, ...)
};

// Copies the last error into `out` and answers `out` (null: answers null).
Error* GetLastError(Error* out);
// The last error's message ("" when none).
const std::string& GetLastErrorMessage();
// Records an error; answers false so failing paths can `return SetError(...)`.
bool SetError(int32_t pluginID, int32_t code, std::string message);
void ClearLastError();

}  // namespace Platform::Kit
