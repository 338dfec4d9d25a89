#pragma once
// The editor's tools: ITool is the base of every tool the tool manager
// owns; IToolDialog the base of a tool's modeless dialog.
//
// A tool dialog keeps a saved rectangle relative to its owner window's
// top-left corner (its default place); the window itself is reached
// through the operations a dialog class gives it.

#include <cstdint>
#include <string>

#include "Platform/Kit/Core/Types.h"

namespace Tw {
class CInputEvent;
}

class IToolDialog {
public:
    explicit IToolDialog(int32_t resourceId) : m_ResourceId(resourceId) {}
    virtual ~IToolDialog() = default;
    IToolDialog(const IToolDialog&) = delete;
    IToolDialog& operator=(const IToolDialog&) = delete;

    struct SRect {
        int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool IsValid() const { return Left < Right && Top < Bottom; }
    };

    int32_t GetResourceId() const { return m_ResourceId; }
    const SRect& GetSavedRect() const { return m_Saved; }

    // The dialog's tool became current.
    virtual void OnToolActivated() {}
    // Moves the window to the saved rectangle (relative to the owner's
    // window rectangle); nothing while it is not valid.
    virtual void PlaceAtSavedPosition(bool repaint);
    // The saved rectangle becomes the window's size at (43, 98) from the
    // owner's corner, and the window goes there.
    void SetDefaultPosition();
    // Closing the dialog hides the current tool's dialog.
    virtual void OnClose();

    // The window: made from the resource with the owner, shown or hidden,
    // its rectangle on the screen, moved to a screen rectangle; the owner's
    // window rectangle on the screen.  False / nothing without a window.
    virtual bool CreateWindowFor(void* owner) = 0;
    virtual void Show(bool show) = 0;
    virtual bool GetScreenRect(SRect& rect) const = 0;
    virtual void MoveTo(const SRect& screen, bool repaint) = 0;
    virtual bool GetOwnerRect(SRect& rect) const = 0;

private:
    int32_t m_ResourceId;
    SRect m_Saved;
};

class ITool {
public:
    // The name is loaded from the string table now (string 0: no name).
    ITool(uint32_t nameString, uint32_t descriptionString, IToolDialog* dialog = nullptr);
    // A tool named by a literal.
    ITool(std::u16string name, uint32_t descriptionString, IToolDialog* dialog = nullptr);
    virtual ~ITool() = default;
    ITool(const ITool&) = delete;
    ITool& operator=(const ITool&) = delete;

    virtual void Activate() {}
    virtual void Deactivate() {}
    // Once per frame while current: the seconds since the previous frame.
    virtual void Update(float seconds) { (void)seconds; }
    // Once per frame while current, inside the view's render.
    virtual void Render() {}
    virtual bool HandleInput(const Tw::CInputEvent& event) {
        (void)event;
        return false;
    }
    // The map was replaced or changed as a whole.
    virtual void OnMapChanged() {}
    // The mouse and key help: the description string in one process-wide
    // buffer of 1024 characters, overwritten by every call.
    virtual const char16_t* GetDescription() const;

    // Draws a display model now, during a tool's Render: at a world point,
    // turned by `angle` radians about z, plain when `valid`, else tinted.
    // The model of an ID the display has none of is the stand-in tree
    // ("XD_DummyTree"); nothing is drawn for model 0 or without the tool
    // world.
    static void RenderModelPreview(uint32_t model, float x, float y, float z, float angle, bool valid);
    // The same at a map position, at the terrain height of its square.
    static void RenderModelPreviewAt(uint32_t model, float x, float y, float angle, bool valid);
    // The same at `position`, its x axis towards `lookAt` and its z axis as
    // near up as that leaves (x up when it looks straight up or down), every
    // axis `scale` long.
    static void RenderModelPreviewLookingAt(uint32_t model, const Platform::Kit::Vec3& position,
                                            const Platform::Kit::Vec3& lookAt, float scale, bool valid);

    const std::u16string& GetName() const { return m_Name; }
    IToolDialog* GetDialog() const { return m_Dialog; }
    uint32_t GetDescriptionString() const { return m_DescriptionString; }

private:
    IToolDialog* m_Dialog;
    std::u16string m_Name;
    uint32_t m_DescriptionString;
};
