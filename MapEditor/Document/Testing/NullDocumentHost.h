#pragma once
// A document host that does nothing: no window title, border, checks,
// cutscenes or progress.  For tests and benchmarks that drive a document
// without a frame.

#include "MapEditor/Document/MapEditorDocument.h"

namespace Editor {

class CNullDocumentHost final : public IDocumentHost {
public:
    void SetTitle(const Tw::CStr&) override {}
    void ApplyEllipticBorder() override {}
    void ApplyDefaultTemplate(uint32_t) override {}
    void ValidateMap() override {}
    void ResetMapState() override {}
    bool LoadCutscenes(const Tw::CStr&) override { return true; }
    bool SaveCutscenes(const Tw::CStr&) override { return true; }
    void ClearCutscenes() override {}
    void StartProgress(int32_t) override {}
    void SetProgress(int32_t) override {}
    void CloseProgress() override {}
};

}  // namespace Editor
