/*
 * Holds one shared record, which a reset replaces by an empty one.
 */
#include "Platform/Win/System/Record.h"

namespace Platform::Win {
namespace {

Record g_WinRecord;

}  // namespace

Record& GetRecord() { return g_WinRecord; }

void ResetRecord() { g_WinRecord = Record{}; }

}  // namespace Platform::Win
