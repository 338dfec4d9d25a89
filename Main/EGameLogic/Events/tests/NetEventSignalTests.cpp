// The net-event signal: made empty on first use, calling its slots in
// connection order, setting the floating-point unit back afterwards, and
// made anew after it was deleted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/NetEvents.h"
#include "TwLib/System/Fpu.h"

namespace {

class CNetEventListener {
public:
    CNetEventListener(std::vector<std::string>& seen, const char* name) : m_Seen(seen), m_Name(name) {}
    void OnEvent(Tw::CEvent& event) {
        m_Seen.push_back(m_Name + ":" + std::to_string(event.GetEventId()));
        Tw::SetFpuDoublePrecision();  // a listener that changes the mode
    }

private:
    std::vector<std::string>& m_Seen;
    std::string m_Name;
};

TEST(NetEventSignal, SlotsAreCalledInOrderAndTheModeIsSetBack) {
    EGL::DestroyNetEventSignal();
    EGL::CNetEventSignal& signal = EGL::GetNetEventSignal();
    EXPECT_EQ(&EGL::GetNetEventSignal(), &signal);
    EXPECT_TRUE(signal.IsEmpty());

    // Without a listener only the mode changes.
    Tw::SetFpuDoublePrecision();
    EGL::CFeedbackEventRemapSelectionID remap(2, 10, 11);
    EGL::PostNetEvent(remap);
    EXPECT_TRUE(Tw::IsFpuSinglePrecision());

    std::vector<std::string> seen;
    CNetEventListener first(seen, "first");
    CNetEventListener second(seen, "second");
    Tw::Connect(signal, &first, &CNetEventListener::OnEvent);
    Tw::Connect(signal, &second, &CNetEventListener::OnEvent);
    EGL::CNetEventPoster poster;
    poster.PostEvent(remap);
    EXPECT_EQ(seen, (std::vector<std::string>{"first:" + std::to_string(0x2300B), "second:" + std::to_string(0x2300B)}));
    EXPECT_TRUE(Tw::IsFpuSinglePrecision());

    // Deleted with its slots; the next use makes an empty one.
    EGL::DestroyNetEventSignal();
    seen.clear();
    EXPECT_TRUE(EGL::GetNetEventSignal().IsEmpty());
    EGL::PostNetEvent(remap);
    EXPECT_TRUE(seen.empty());
    EGL::DestroyNetEventSignal();
}

}  // namespace
