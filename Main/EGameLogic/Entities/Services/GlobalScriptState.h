#pragma once
// EGL::IGlobalScriptState: the one thing entities ask of the global script
// state: run a text chunk.

namespace EGL {

class IGlobalScriptState {
public:
    virtual ~IGlobalScriptState() = default;
    virtual void DoString(const char* text, const char* chunkName) = 0;
};

}  // namespace EGL
