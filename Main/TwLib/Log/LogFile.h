#pragma once
// The run's log file: opening it for the program, its header (program
// version, debugging library, loaded modules, processor, memory status) and
// the local-time line written at exit.

#include <cstddef>
#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {

// The program file's version: the program registers its four numbers once
// at start, before anything asks for the version text (there is no version
// resource to read).  Without a registration all four are 0.
void SetProgramFileVersion(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision);
void GetProgramFileVersion(uint16_t version[4]);

// "%u.%u.%u%s": the first three numbers and, for a fourth number n of 1 to
// 26, the letter 'a' + n - 1 ("?" beyond 26, nothing for 0).
void FormatProgramVersion(char* buffer, size_t size, const uint16_t version[4]);
// The program's version text, computed once and cached (16 characters).
void GetProgramVersion(char* buffer, size_t size);

// An empty path means the program's path with the extension ".log".  Opens
// the log with OpenLogFile, then installs the crash handler whatever the
// outcome; answers whether the log opened.
bool OpenProgramLog(const char* path, uint32_t flags);

// "\n\nLocal time is %02u:%02u:%02u...\n\n".
void WriteLocalTime();

// The header: "%s version %s (%s)" (or without the text in brackets when
// it is empty) between empty lines, then the system information.  A null
// name stands for the program file's name.
void WriteLogHeader(const char* programName, const char* text);

// The debugging library line, the module list, the processor and the
// memory status.
void WriteSystemInfo();
void WriteModuleList();

// A module's link time stamp (seconds since 1970): the modification time of
// its file, which the linker wrote; 0 when the file is unknown.  Safe in a
// signal handler.
uint32_t GetModuleTimeStamp(const char* modulePath);

// A module's four version numbers: the program's registered version for
// the program itself, the numbers behind ".so." in a shared library's real
// file name otherwise (missing ones are 0).
void GetModuleFileVersion(const char* modulePath, bool isProgram, uint16_t version[4]);

}  // namespace Tw
