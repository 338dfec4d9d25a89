/*
 * Turns a result code back into the spelling of its constant by exact value. An unlisted code
 * gives null, so callers must test before printing, and a constant added to the header needs its
 * case here.
 */
#include "Platform/Common/Result.h"

namespace Platform {

const char* ResultName(Result r) {
    switch (r) {
        case S_OK: return "S_OK";
        case S_FALSE: return "S_FALSE";
        case E_FAIL: return "E_FAIL";
        case E_INVALIDARG: return "E_INVALIDARG";
        case E_NOINTERFACE: return "E_NOINTERFACE";
        case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
        case E_NOTIMPL: return "E_NOTIMPL";
        case ERR_INVALIDCALL: return "ERR_INVALIDCALL";
        case ERR_DEVICELOST: return "ERR_DEVICELOST";
        case ERR_DEVICENOTRESET: return "ERR_DEVICENOTRESET";
        case ERR_NOTAVAILABLE: return "ERR_NOTAVAILABLE";
        case ERR_OUTOFVIDEOMEMORY: return "ERR_OUTOFVIDEOMEMORY";
        default: return nullptr;
    }
}

}  // namespace Platform
