/*
 * Drives in-view dialogs without a real window: the tests feed window messages to a dialog,
 * directly or through the typing, key, click and slider helpers, and check control state, raised
 * events and recorded draw calls. Events travel from a control through the dialog's callback into
 * a list that keeps their order, so one comparison covers which events came, from which control
 * and in what sequence. Each test declares the manager before its dialog, so the dialog is
 * destroyed first and can still unregister itself. Drawing goes to a recording device whose trace
 * is cleared before a render whose calls are to be counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Common/Trace.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/InViewGui/InViewGui.h"
#include "Platform/Win/Ui/Messages.h"

namespace {

namespace Gui = Platform::InViewGui;

// Collects each raised event as a pair of event code and control ID, in the order of arrival.
struct SEvents {
    std::vector<std::pair<uint32_t, int>> Raised;
};

// Matches the Callback signature. The context must be the SEvents given to SetCallback, as the
// cast is unchecked.
void Record(uint32_t event, int id, Gui::Control*, void* context) {
    static_cast<SEvents*>(context)->Raised.emplace_back(event, id);
}

TEST(InViewGuiEditBox, RaisesItsEventsForTheKeys) {
    Gui::DialogResourceManager manager;
    Gui::Dialog dialog;
    dialog.Init(&manager);
    SEvents events;
    dialog.SetCallback(Record, &events);
    Gui::EditBox* box = nullptr;
    // An assert rather than an expect, because the lines below dereference box, which is only
    // filled in when adding succeeds.
    ASSERT_EQ(dialog.AddEditBox(100, u"", 0, 0, 800, 35, false, &box), Platform::S_OK);
    Gui::Test::Type(dialog, 100, u"ab");
    EXPECT_EQ(box->GetText(), u"ab");
    Gui::Test::Key(dialog, Platform::Win::VK_BACK);
    EXPECT_EQ(box->GetText(), u"a");
    // Drops whatever typing and backspace raised, so the comparison below covers just the four
    // keys that follow.
    events.Raised.clear();
    Gui::Test::Key(dialog, Platform::Win::VK_RETURN);
    Gui::Test::Key(dialog, Platform::Win::VK_UP);
    Gui::Test::Key(dialog, Platform::Win::VK_DOWN);
    Gui::Test::Key(dialog, Platform::Win::VK_OEM_3);
    EXPECT_EQ(events.Raised, (std::vector<std::pair<uint32_t, int>>{
                                 {0x601, 100}, {0x603, 100}, {0x604, 100}, {0x605, 100}}));
    // The toggle key's character does not land in the text.
    dialog.MsgProc(nullptr, Platform::Win::WM_CHAR, u'`', 0);
    EXPECT_EQ(box->GetText(), u"a");
    // A hidden dialog takes no keys.
    dialog.SetVisible(false);
    EXPECT_FALSE(dialog.MsgProc(nullptr, Platform::Win::WM_CHAR, u'x', 0));
    EXPECT_EQ(box->GetText(), u"a");
    // Init registers the dialog by default, and hiding it does not take it off the manager's list.
    ASSERT_EQ(manager.Dialogs().size(), 1u);
    EXPECT_EQ(manager.Dialogs()[0], &dialog);
}

// The limit holds on both ways in: 2,000 initial characters are cut to 1,023, and characters typed
// into the full box are dropped. Replacing the text afterwards works as usual.
TEST(InViewGuiEditBox, KeepsAtMost1023Characters) {
    Gui::DialogResourceManager manager;
    Gui::Dialog dialog;
    dialog.Init(&manager);
    Gui::EditBox* box = nullptr;
    dialog.AddEditBox(1, std::u16string(2000, u'x'), 0, 0, 10, 10, false, &box);
    EXPECT_EQ(box->GetText().size(), Gui::kEditBoxMaxChars);
    Gui::Test::Type(dialog, 1, u"yz");
    EXPECT_EQ(box->GetText().size(), Gui::kEditBoxMaxChars);
    box->SetText(u"short");
    EXPECT_EQ(box->GetText(), u"short");
    box->ClearText();
    EXPECT_TRUE(box->GetText().empty());
}

TEST(InViewGuiDialog, KeepsFontsStaticsAndUnregistersItself) {
    Gui::DialogResourceManager manager;
    {
        // The inner scope ends the dialog's life while the manager is still alive, so the empty
        // list after it shows that the destructor unregisters the dialog.
        Gui::Dialog dialog;
        dialog.Init(&manager);
        ASSERT_EQ(dialog.SetFont(1, u"Comic Sans MS", 24, 400), Platform::S_OK);
        ASSERT_EQ(dialog.SetFont(2, u"Courier New", 16, 400), Platform::S_OK);
        EXPECT_EQ(dialog.GetFont(2)->Face, u"Courier New");
        EXPECT_EQ(dialog.GetFont(1)->Height, 24);
        // An index that was never set gives null, not a default font.
        EXPECT_EQ(dialog.GetFont(5), nullptr);
        dialog.AddStatic(7, u"Label", 0, 0, 10, 10);
        ASSERT_NE(dialog.GetStatic(7), nullptr);
        EXPECT_EQ(dialog.GetStatic(7)->GetText(), u"Label");
        // Lookup checks the type as well as the ID: control 7 exists but is a static, so asking
        // for an edit box gives null.
        EXPECT_EQ(dialog.GetEditBox(7), nullptr);
        EXPECT_EQ(manager.Dialogs().size(), 1u);
    }
    EXPECT_TRUE(manager.Dialogs().empty());
    EXPECT_FALSE(manager.MsgProc(nullptr, Platform::Win::WM_KEYDOWN, 0, 0));
}

// A dialog away from the view's corner: the mouse reaches its controls in
// the view's coordinates.
TEST(InViewGuiMouse, ButtonsCheckBoxesAndSlidersAnswerTheMouse) {
    Gui::DialogResourceManager manager;
    Gui::Dialog dialog;
    dialog.Init(&manager);
    dialog.SetLocation(40, 10);
    SEvents events;
    dialog.SetCallback(Record, &events);
    Gui::CheckBox* check = nullptr;
    Gui::Slider* slider = nullptr;
    dialog.AddStatic(1, u"Title", 0, 0, 300, 24);
    dialog.AddButton(2, u"Save", 0, 30, 80, 24);
    dialog.AddCheckBox(3, u"Rain", 0, 60, 200, 24, false, 0, false, &check);
    dialog.AddSlider(4, 100, 90, 200, 24, 0, 200, 0, false, &slider);
    // Packs view coordinates into the message parameter. The sums below are the dialog's location
    // (40, 10) plus a point inside the dialog.
    const auto at = [](int x, int y) { return Platform::Win::MakePointLParam(x, y); };
    using Platform::Win::WM_LBUTTONDOWN, Platform::Win::WM_LBUTTONUP, Platform::Win::WM_MOUSEMOVE;

    Gui::Test::Click(dialog, 2);
    Gui::Test::Click(dialog, 3);
    EXPECT_TRUE(check->GetChecked());
    // A press on the track's middle moves the thumb there; a drag follows
    // the mouse and stops at the track's end.
    EXPECT_TRUE(dialog.MsgProc(nullptr, WM_LBUTTONDOWN, 0, at(40 + 200, 10 + 100)));
    // The track starts at 100 and is 200 wide, so dialog x 200 is its middle, which is 100 in the
    // range 0 to 200.
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_TRUE(dialog.MsgProc(nullptr, WM_MOUSEMOVE, 0, at(40 + 150, 10 + 100)));
    EXPECT_TRUE(dialog.MsgProc(nullptr, WM_MOUSEMOVE, 0, at(40 + 900, 10 + 100)));
    EXPECT_EQ(slider->GetValue(), 200);
    EXPECT_TRUE(dialog.MsgProc(nullptr, WM_LBUTTONUP, 0, at(40 + 900, 10 + 100)));
    // The slider's three events are the press and the two moves; the release is handled but raises
    // nothing.
    EXPECT_EQ(events.Raised, (std::vector<std::pair<uint32_t, int>>{{Gui::EVENT_BUTTON_CLICKED, 2},
                                                                    {Gui::EVENT_CHECKBOX_CHANGED, 3},
                                                                    {Gui::EVENT_SLIDER_VALUE_CHANGED, 4},
                                                                    {Gui::EVENT_SLIDER_VALUE_CHANGED, 4},
                                                                    {Gui::EVENT_SLIDER_VALUE_CHANGED, 4}}));
    events.Raised.clear();
    // Moves without a held control, presses beside every control and on the
    // title, and a button released away from it do nothing.
    EXPECT_FALSE(dialog.MsgProc(nullptr, WM_MOUSEMOVE, 0, at(40 + 200, 10 + 100)));
    EXPECT_FALSE(dialog.MsgProc(nullptr, WM_LBUTTONDOWN, 0, at(40 + 5, 10 + 5)));
    EXPECT_FALSE(dialog.MsgProc(nullptr, WM_LBUTTONDOWN, 0, at(5, 5)));
    EXPECT_TRUE(dialog.MsgProc(nullptr, WM_LBUTTONDOWN, 0, at(40 + 10, 10 + 40)));
    // The release is still reported as handled although it is far from the button, but it is no
    // click, so the list stays empty.
    EXPECT_TRUE(dialog.MsgProc(nullptr, WM_LBUTTONUP, 0, at(40 + 500, 10 + 400)));
    // Setting a value raises nothing and is clamped; a hidden dialog takes
    // no mouse.
    Gui::Test::SetSlider(dialog, 4, 250, false);
    EXPECT_EQ(slider->GetValue(), 200);
    slider->SetValue(-3);
    EXPECT_EQ(slider->GetValue(), 0);
    Gui::Test::SetSlider(dialog, 4, 37, true);
    EXPECT_EQ(slider->GetValue(), 37);
    dialog.SetVisible(false);
    Gui::Test::Click(dialog, 2);
    // The single event is from the slider press that set 37. The two silent value changes and the
    // click on the hidden dialog added none.
    EXPECT_EQ(events.Raised, (std::vector<std::pair<uint32_t, int>>{{Gui::EVENT_SLIDER_VALUE_CHANGED, 4}}));
}

TEST(InViewGuiFont, HasAGlyphForEveryPrintableCharacter) {
    EXPECT_EQ(Gui::GlyphRow(u' ', 0), 0);
    // 'A': 010 101 111 101 101.
    EXPECT_EQ(Gui::GlyphRow(u'A', 0), 2);
    // Rows count from the top with bit 2 at the left, so 010 is 2 and the full middle row 111 is
    // 7. The lit cells add up to 1 + 2 + 3 + 2 + 2 = 10 quads.
    EXPECT_EQ(Gui::GlyphRow(u'A', 2), 7);
    EXPECT_EQ(Gui::CountGlyphQuads(u"A"), 10u);
    // Characters outside the font draw as '?'.
    EXPECT_EQ(Gui::CountGlyphQuads(u"\u00e9"), Gui::CountGlyphQuads(u"?"));
    // Starts at 33 because the space, 32, has no lit cells and would fail the check.
    for (char16_t c = 33; c <= 126; ++c) EXPECT_GT(Gui::CountGlyphQuads(std::u16string(1, c)), 0u) << int(c);
}

TEST(InViewGuiDialog, DrawsItsControlsThroughTheDevice) {
    auto device = Platform::Gfx::Recording::Device::Create();
    Gui::DialogResourceManager manager;
    ASSERT_EQ(manager.OnCreateDevice(device.Get()), Platform::S_OK);
    Gui::Dialog dialog;
    dialog.Init(&manager);
    dialog.AddEditBox(100, u"A", 0, 0, 800, 35);
    device->BeginScene();
    // Cleared after BeginScene so the trace holds only what OnRender does.
    device->GetTrace().Clear();
    EXPECT_EQ(dialog.OnRender(0.0f), Platform::S_OK);
    // The frame and the ten cells of 'A': 11 quads, 22 triangles.
    EXPECT_EQ(Platform::Count(device->GetTrace(), "DrawPrimitiveUP(*,22,*"), 1u);
    dialog.SetVisible(false);
    device->GetTrace().Clear();
    dialog.OnRender(0.0f);
    EXPECT_EQ(Platform::Count(device->GetTrace(), "Draw*"), 0u);
    dialog.SetVisible(true);
    manager.OnLostDevice();
    // While the device is lost, rendering reports a failure; after the reset the same dialog draws
    // again without being rebuilt.
    EXPECT_NE(dialog.OnRender(0.0f), Platform::S_OK);
    manager.OnResetDevice();
    EXPECT_EQ(dialog.OnRender(0.0f), Platform::S_OK);
    // A button (frame and "A"), an unchecked box ("A") and a slider (track
    // and thumb): 11 + 11 + 2 quads more.
    dialog.AddButton(1, u"A", 0, 40, 80, 24);
    Gui::CheckBox* check = nullptr;
    dialog.AddCheckBox(2, u"A", 0, 70, 80, 24, false, 0, false, &check);
    dialog.AddSlider(3, 0, 100, 200, 24);
    device->GetTrace().Clear();
    dialog.OnRender(0.0f);
    // With the edit box's 11 quads the total is 11 + 24 = 35, or 70 triangles, still in one call
    // for the whole dialog.
    EXPECT_EQ(Platform::Count(device->GetTrace(), "DrawPrimitiveUP(*,70,*"), 1u);
    // Checked, the box shows its mark.
    check->SetChecked(true);
    device->GetTrace().Clear();
    dialog.OnRender(0.0f);
    // The mark is one more quad: 36 quads, 72 triangles.
    EXPECT_EQ(Platform::Count(device->GetTrace(), "DrawPrimitiveUP(*,72,*"), 1u);
    device->EndScene();
}

}  // namespace
