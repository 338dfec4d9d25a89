/*
 * Places a coloured clump on the ground for each Add and queues it with the current time; Update,
 * given a rising clock, sets that time and destroys expired clumps from the front of the queue.
 */
#include "EDisplay/Services/Feedback/CommandAcknowledgments.h"

#include <cstring>

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Engine/AtomData.h"

namespace Kit = Platform::Kit;

namespace ED {

CCommandAcknowledgments::~CCommandAcknowledgments() {
    for (const SMarker& marker : m_Markers) Destroy(marker.Clump);
}

// The clump leaves its world first, or the world would keep a pointer to a destroyed clump.
void CCommandAcknowledgments::Destroy(Kit::Clump* clump) {
    if (clump == nullptr) return;
    if (Kit::World* world = clump->GetWorld()) world->RemoveClump(clump);
    Kit::Clump::Destroy(clump);
}

void CCommandAcknowledgments::Add(float x, float y, const uint8_t colour[4]) {
    if (m_Settings.Model == 0 || !m_Settings.Instantiate) return;
    Kit::Clump* clump = m_Settings.Instantiate(m_Settings.Model);
    if (clump == nullptr) return;
    if (!clump->Atomics().empty()) {
        if (TwRw::CAtomData* data = TwRw::GetAtomData(clump->Atomics().front())) std::memcpy(data->Color, colour, 4);
    }
    if (clump->GetFrame() == nullptr) clump->SetFrame(Kit::Frame::Create());
    const float z = m_Settings.SurfaceHeight ? m_Settings.SurfaceHeight(x, y) : 0.0f;
    clump->GetFrame()->Translate({x, y, z}, Kit::Combine::Replace);
    if (Kit::World* world = m_Settings.World ? m_Settings.World() : nullptr) world->AddClump(clump);
    m_Markers.push_back({clump, m_Time});
}

void CCommandAcknowledgments::Update(float time) {
    m_Time = time;
    // Markers are queued in creation order and share one duration, so the front expires first:
    // made at 10 with duration 2, it goes at 12.
    while (!m_Markers.empty() && time - m_Settings.Duration >= m_Markers.front().Created) {
        Destroy(m_Markers.front().Clump);
        m_Markers.pop_front();
    }
}

}  // namespace ED
