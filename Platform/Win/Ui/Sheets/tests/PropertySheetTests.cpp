/*
 * Runs whole property sheets, wizards as well as tabbed ones, inside scripted modal loops and
 * compares the page callbacks they cause with expected lists. A typical test adds pages to a
 * sheet, registers a script with Drive::OnModal under the template id of the page that shows
 * first, and then calls DoModal, which runs the script with the sheet's window. The pages log into
 * one vector shared through the fixture, so the order across pages is tested along with the calls
 * themselves. Reading the events empties the vector, so a comparison covers only what happened
 * since the last read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Sheets/PropertySheet.h"
#include "Platform/Win/Ui/tests/WinTestSupport.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

// Dialog template ids. A page's id also keys the modal script when that page opens the sheet, and
// is the answer that makes a wizard jump to it.
constexpr int kWelcome = 110;
constexpr int kParameters = 111;
constexpr int kConfirm = 112;
constexpr int kExtra = 113;
// A control id on the kConfirm page, not a template id.
constexpr int kConfirmBox = 1087;

// A page that logs its callbacks as "<name>:<callback>" and answers them as
// the test says.
class CLoggingPage : public CPropertyPageImpl<CLoggingPage> {
public:
    // The event vector is borrowed, so it must outlive the page.
    CLoggingPage(int resourceId, std::string name, std::vector<std::string>* events)
        : CPropertyPageImpl<CLoggingPage>(resourceId), m_name(std::move(name)), m_events(events) {}

    // Set on the sheet each time the page accepts activation, so a change made by a test shows at
    // the next visit.
    DWORD buttons = PSWIZB_BACK | PSWIZB_NEXT;
    // 0 accepts the activation; -1 declines it and the wizard goes on to another page.
    std::function<int()> setActive = [] { return 0; };
    // 0 goes to the following page, -1 stays, and a template id jumps to the page made from that
    // template.
    std::function<int()> next = [] { return 0; };
    std::function<int()> back = [] { return 0; };
    // FALSE raises no objection, so the wizard closes and DoModal answers 1.
    std::function<INT_PTR()> finish = [] { return FALSE; };
    // PSNRET_NOERROR lets the round go on to the next page; PSNRET_INVALID stops it and brings
    // this page to the front.
    std::function<int()> apply = [] { return PSNRET_NOERROR; };
    // FALSE keeps the sheet open, TRUE lets the cancel go on to the resets.
    std::function<BOOL()> queryCancel = [] { return TRUE; };

    // The chain to the base map comes last, so the base gets what the two handlers above leave.
    BEGIN_MSG_MAP(CLoggingPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(kConfirmBox, OnConfirmBox)
        CHAIN_MSG_MAP(CPropertyPageImpl<CLoggingPage>)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&) {
        Log("init");
        // The sheet must pass the page object itself as lParam; the cast is valid only because of
        // that.
        EXPECT_EQ(reinterpret_cast<CLoggingPage*>(lParam), this);
        return TRUE;
    }
    // The last page of the map-info wizard: Finish only with the box ticked.
    LRESULT OnConfirmBox(WORD, WORD, HWND, BOOL&) {
        // Writes no event, which is why the Tick step of the wizard test expects an empty list and
        // sees the change only in the buttons.
        GetPropertySheet().SetWizardButtons(IsDlgButtonChecked(kConfirmBox) ? PSWIZB_BACK | PSWIZB_FINISH
                                                                            : PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
        return 0;
    }
    int OnSetActive() {
        Log("setactive");
        const int answer = setActive();
        // A declining page leaves the buttons alone, since another page is going to be the active
        // one.
        if (answer == 0) GetPropertySheet().SetWizardButtons(buttons);
        return answer;
    }
    // FALSE lets the page lose the activation. The expected lists hold this event for tabbed
    // sheets only; wizard steps change pages without it.
    BOOL OnKillActive() {
        Log("kill");
        return FALSE;
    }
    int OnWizardNext() {
        Log("next");
        return next();
    }
    int OnWizardBack() {
        Log("back");
        return back();
    }
    INT_PTR OnWizardFinish() {
        Log("finish");
        return finish();
    }
    int OnApply() {
        Log("apply");
        return apply();
    }
    void OnReset() { Log("reset"); }
    BOOL OnQueryCancel() {
        Log("querycancel");
        return queryCancel();
    }

private:
    // Page "p1" with "init" gives "p1:init", the form the expected lists use.
    void Log(const char* what) { m_events->push_back(m_name + ":" + what); }
    std::string m_name;
    std::vector<std::string>* m_events;
};

// Gives each test its own Drive session, a visible owner frame and three pages. GoogleTest builds
// a new fixture object per test, so answers and buttons changed in one test do not reach the next.
class PropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is set outside the fixture's members, so it would carry over to later
        // tests; TearDown puts it back to 0.
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        ASSERT_NE(m_Frame.Create(nullptr, RECT{0, 0, 800, 600}, u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
        // The first page has nothing to go back to and the last starts with Finish greyed; the
        // middle page keeps the default of Back and Next.
        m_First.buttons = PSWIZB_NEXT;
        m_Last.buttons = PSWIZB_BACK | PSWIZB_DISABLEDFINISH;
    }
    void TearDown() override { SetResourceLanguage(0); }
    // The events since the last call.
    std::vector<std::string> Events() { return std::exchange(m_Events, {}); }
    // Asks Drive's record of opened dialogs instead of m_hWnd, so the answer still holds after the
    // sheet has closed and the handles are cleared.
    bool Created(int resourceId) const {
        const std::vector<int>& opened = Drive::Recorded().dialogsOpened;
        return std::find(opened.begin(), opened.end(), resourceId) != opened.end();
    }

    // Declared first and so destroyed last: the frame and the pages go while the session still
    // exists.
    Drive::Session m_Session;
    CLoggingWindow m_Frame;
    // Must stay above the pages, which keep a pointer to it: members are built in this order and
    // destroyed in reverse.
    std::vector<std::string> m_Events;
    CLoggingPage m_First{kWelcome, "p1", &m_Events};
    CLoggingPage m_Second{kParameters, "p2", &m_Events};
    CLoggingPage m_Last{kConfirm, "p3", &m_Events};
};

// Walks forward, back and forward again to show that a page is created once, at its first showing:
// the second arrival at p2 logs "p1:next" and "p2:setactive" but no "p2:init".
TEST_F(PropertySheetTest, AWizardCreatesPagesWhenShownAndAsksThemAtEachStep) {
    CPropertySheetImpl<CPropertySheetBase> sheet(u"Map and Script Wizard");
    sheet.SetWizardMode();
    sheet.SetHeader(204);
    sheet.SetWatermark(219);
    m_First.m_psp.dwFlags |= PSP_HIDEHEADER;
    m_Second.SetHeaderTitle(u"Step 1: Define Map Parameters");
    m_Second.SetHeaderSubTitle(u"Define the general map parameters.");
    for (CLoggingPage* page : {&m_First, &m_Second, &m_Last}) sheet.AddPage(page);

    // A step is one user action with the events, active page index and wizard buttons expected
    // right after it.
    enum class EAction { None, Next, Back, Tick, Finish };
    struct SStep {
        EAction action;
        std::vector<std::string> events;
        int active;
        DWORD buttons;
    };
    const SStep steps[] = {
        {EAction::None, {"p1:init", "p1:setactive"}, 0, PSWIZB_NEXT},
        {EAction::Next, {"p1:next", "p2:init", "p2:setactive"}, 1, PSWIZB_BACK | PSWIZB_NEXT},
        {EAction::Back, {"p2:back", "p1:setactive"}, 0, PSWIZB_NEXT},
        {EAction::Next, {"p1:next", "p2:setactive"}, 1, PSWIZB_BACK | PSWIZB_NEXT},
        {EAction::Next, {"p2:next", "p3:init", "p3:setactive"}, 2, PSWIZB_BACK | PSWIZB_DISABLEDFINISH},
        {EAction::Tick, {}, 2, PSWIZB_BACK | PSWIZB_FINISH},
        {EAction::Finish, {"p3:finish"}, 2, PSWIZB_BACK | PSWIZB_FINISH},
    };
    // Without this flag a DoModal that never ran the script would skip every check in it
    // unnoticed.
    bool scriptRan = false;
    Drive::OnModal(kWelcome, [&](HWND window) {
        scriptRan = true;
        EXPECT_EQ(GetWindowText(window), u"Map and Script Wizard");
        for (const SStep& step : steps) {
            switch (step.action) {
                case EAction::None:
                    // Only the first page exists yet.
                    EXPECT_EQ(m_Second.m_hWnd, nullptr);
                    EXPECT_FALSE(Created(kParameters));
                    EXPECT_FALSE(Created(kConfirm));
                    break;
                case EAction::Next:
                    Drive::WizardNext(window);
                    break;
                case EAction::Back:
                    Drive::WizardBack(window);
                    break;
                case EAction::Tick:
                    // The box belongs to the page's dialog, so it is looked up from the active
                    // page and not from the sheet's window.
                    Drive::Click(Drive::Control(sheet.GetActivePage()->m_hWnd, kConfirmBox));
                    break;
                case EAction::Finish:
                    Drive::WizardFinish(window);
                    break;
            }
            // The pointer difference is the step's index, which names the failing row of the
            // table.
            EXPECT_EQ(Events(), step.events) << "step " << &step - steps;
            // Finish ends the sheet, so the checks on the active page no longer apply.
            if (step.action == EAction::Finish) break;
            EXPECT_EQ(sheet.GetActiveIndex(), step.active);
            EXPECT_EQ(sheet.GetWizardButtons(), step.buttons);
            EXPECT_TRUE(IsWindowVisible(sheet.GetActivePage()->m_hWnd));
            // Only the active page shows.
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                // A page not visited yet has no window at all; a visited one keeps its window but
                // must be hidden.
                if (i != step.active && sheet.GetPage(i)->m_hWnd != nullptr) {
                    EXPECT_FALSE(IsWindowVisible(sheet.GetPage(i)->m_hWnd));
                }
            }
            // True only for the step that first reaches p3, before the box is ticked.
            if (step.action == EAction::Next && step.active == 2) {
                // A disabled Finish cannot be pressed.
                Platform::ExpectViolations disabled("win.drive.touch");
                Drive::WizardFinish(window);
                Drive::WizardNext(window);  // hidden while Finish shows
                // One violation for each of the two presses, and neither reaches the page, so the
                // log stays empty.
                EXPECT_EQ(disabled.Count(), 2u);
                EXPECT_TRUE(Events().empty());
            }
        }
    });
    // DoModal answers 1 for a finished sheet, 0 for a cancelled one and -1 for one that could not
    // run.
    EXPECT_EQ(sheet.DoModal(m_Frame), 1);
    EXPECT_TRUE(scriptRan);
    EXPECT_EQ(sheet.GetTitle(), u"Map and Script Wizard");
    EXPECT_EQ(sheet.GetHeader(), 204);
    EXPECT_EQ(sheet.GetWatermark(), 219);
    EXPECT_TRUE(m_First.HidesHeader());
    EXPECT_EQ(m_Second.GetHeaderTitle(), u"Step 1: Define Map Parameters");
    EXPECT_EQ(m_Second.GetHeaderSubTitle(), u"Define the general map parameters.");
    EXPECT_EQ(m_First.m_hWnd, nullptr) << "the pages go with the sheet";
    // The frame owned the modal sheet and must be usable again once the sheet has gone.
    EXPECT_TRUE(m_Frame.IsWindowEnabled());
}

TEST_F(PropertySheetTest, PageAnswersStayJumpOrSkip) {
    CPropertySheetImpl<CPropertySheetBase> sheet(u"Wizard");
    sheet.SetWizardMode();
    for (CLoggingPage* page : {&m_First, &m_Second, &m_Last}) sheet.AddPage(page);
    int nextAnswer = -1;
    // Captures by reference so that the script can change the answer between two presses.
    m_First.next = [&] { return nextAnswer; };
    Drive::OnModal(kWelcome, [&](HWND window) {
        // Drops the first page's init and setactive events, so the next comparison holds only the
        // press.
        Events();
        Drive::WizardNext(window);
        EXPECT_EQ(Events(), (std::vector<std::string>{"p1:next"})) << "-1 stays";
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        nextAnswer = kConfirm;
        Drive::WizardNext(window);
        EXPECT_EQ(Events(), (std::vector<std::string>{"p1:next", "p3:init", "p3:setactive"})) << "a template jumps";
        EXPECT_FALSE(Created(kParameters));
        // Back from the last page to a page that declines to show goes on
        // to the one before it.
        m_Second.setActive = [] { return -1; };
        // p2 is made only now, having been jumped over on the way forward. Its window is created
        // before it is asked, so it logs init even though it declines, and it is reset with the
        // others on cancel.
        Drive::WizardBack(window);
        EXPECT_EQ(Events(), (std::vector<std::string>{"p3:back", "p2:init", "p2:setactive", "p1:setactive"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        Drive::Click(Drive::Control(window, IDCANCEL));
    });
    EXPECT_EQ(sheet.DoModal(m_Frame), 0);
    // Cancelling asks the page, then resets every page that was made.
    EXPECT_EQ(Events(), (std::vector<std::string>{"p1:querycancel", "p1:reset", "p2:reset", "p3:reset"}));
}

// A refused cancel leaves the wizard running, and closing the window asks the page just as the
// Cancel button does. Only p1 and p2 were visited, so p3 gets no reset.
TEST_F(PropertySheetTest, CancelEndsWithZeroAndAppliesNothing) {
    CPropertySheetImpl<CPropertySheetBase> sheet(u"Wizard");
    sheet.SetWizardMode();
    for (CLoggingPage* page : {&m_First, &m_Second, &m_Last}) sheet.AddPage(page);
    m_Second.queryCancel = [] { return FALSE; };
    Drive::OnModal(kWelcome, [&](HWND window) {
        Drive::WizardNext(window);
        Events();
        Drive::Click(Drive::Control(window, IDCANCEL));
        EXPECT_EQ(Events(), (std::vector<std::string>{"p2:querycancel"})) << "the page kept the wizard open";
        m_Second.queryCancel = [] { return TRUE; };
        Drive::Close(window);
    });
    EXPECT_EQ(sheet.DoModal(m_Frame), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"p2:querycancel", "p1:reset", "p2:reset"}));
}

// Without SetWizardMode the sheet has tabs. OK and Apply first call OnKillActive on the active
// page and then OnApply on the created pages in page order.
TEST_F(PropertySheetTest, APropertiesSheetAppliesTheCreatedPagesOnOkAndApply) {
    CLoggingPage extra{kExtra, "p4", &m_Events};
    CPropertySheetImpl<CPropertySheetBase> sheet(u"Map Info");
    for (CLoggingPage* page : {&m_Second, &extra, &m_Last}) sheet.AddPage(page);
    int applyAnswer = PSNRET_INVALID;
    m_Second.apply = [&] { return applyAnswer; };
    Drive::OnModal(kParameters, [&](HWND window) {
        EXPECT_EQ(Events(), (std::vector<std::string>{"p2:init", "p2:setactive"}));
        // The Next button exists only in wizard mode.
        EXPECT_EQ(Drive::Control(window, ID_WIZNEXT).window, nullptr);
        Drive::SelectSheetPage(window, 1);
        EXPECT_EQ(Events(), (std::vector<std::string>{"p2:kill", "p4:init", "p4:setactive"}));

        // A page that finds its data invalid keeps the sheet open on it.
        Drive::Click(Drive::Control(window, IDOK));
        // p4 was active, so it alone is asked to let go. p2's PSNRET_INVALID then ends the round
        // before p4 is applied, and p2 becomes active again.
        EXPECT_EQ(Events(), (std::vector<std::string>{"p4:kill", "p2:apply", "p2:setactive"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_TRUE(IsWindow(window));

        // Apply is there once a page has a change; it applies and stays.
        {
            Platform::ExpectViolations disabled("win.drive.touch");
            Drive::Click(Drive::Control(window, ID_APPLY_NOW));
            EXPECT_EQ(disabled.Count(), 1u);
        }
        // Reporting a change is what enables Apply; a round that succeeds disables it again, as
        // checked below.
        m_Second.SetModified();
        applyAnswer = PSNRET_NOERROR;
        Drive::Click(Drive::Control(window, ID_APPLY_NOW));
        EXPECT_EQ(Events(), (std::vector<std::string>{"p2:kill", "p2:apply", "p4:apply"}));
        EXPECT_TRUE(IsWindow(window));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, ID_APPLY_NOW)));

        // OK applies the pages again although nothing has changed since Apply, hence the same
        // three events after DoModal.
        Drive::Click(Drive::Control(window, IDOK));
    });
    EXPECT_EQ(sheet.DoModal(m_Frame), 1);
    // The third page was never shown: it is neither made nor applied.
    EXPECT_EQ(Events(), (std::vector<std::string>{"p2:kill", "p2:apply", "p4:apply"}));
    EXPECT_FALSE(Created(kConfirm));
}

// Both failures answer -1, which callers can tell from a cancel (0), and no page callback is
// logged.
TEST_F(PropertySheetTest, ASheetWithoutPagesOrWithAnUnknownTemplateDoesNotRun) {
    CPropertySheetImpl<CPropertySheetBase> empty(u"Empty");
    EXPECT_EQ(empty.DoModal(m_Frame), -1);
    CLoggingPage missing{4242, "missing", &m_Events};
    CPropertySheetImpl<CPropertySheetBase> broken(u"Broken");
    broken.AddPage(&missing);
    EXPECT_EQ(broken.DoModal(m_Frame), -1);
    EXPECT_TRUE(m_Events.empty());
}

// With no script registered for its first page, a sheet records one violation and ends as
// cancelled instead of waiting for input.
TEST_F(PropertySheetTest, AnUnscriptedSheetFailsTheTestAndCancels) {
    CPropertySheetImpl<CPropertySheetBase> sheet(u"Map Info");
    sheet.AddPage(&m_Second);
    // Has to exist before DoModal, because the violation is raised inside that call.
    Platform::ExpectViolations unscripted("win.modal.unscripted");
    EXPECT_EQ(sheet.DoModal(m_Frame), 0);
    EXPECT_EQ(unscripted.Count(), 1u);
}

}  // namespace
