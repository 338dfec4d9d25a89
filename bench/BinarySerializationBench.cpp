// Binary save and load of a collection of 100,000 small objects through
// their member table, with and without member descriptions.
//
// The output and input buffers are kept from one round to the next, so the
// rounds time serialisation, not the allocator giving memory back to the
// system and taking it again.  Each paired round also runs the floor: a raw
// append of the same bytes (the saved file's bytes written in pieces of one
// object's values into a reused buffer, and read back the same way).
// Counter "over_floor": the median of the rounds' ratios our time / floor
// time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

struct SSmall {
    uint32_t m_Id = 0;
    float m_X = 0;
    float m_Y = 0;
    int32_t m_Player = 0;
    bool m_Visible = false;

    void Serialize(Tw::ISerializer* s, uint32_t) {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SSmall, m_Id), "Id", 0);
            Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SSmall, m_X), "X", 0);
            Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SSmall, m_Y), "Y", 0);
            Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SSmall, m_Player), "Player", 0);
            Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SSmall, m_Visible), "Visible", 0);
        });
        table.Serialize(s, this);
    }
};

constexpr uint32_t kCount = 100000;
// One object as its block holds it: the block header, version and 17 bytes of values.
constexpr uint32_t kValueBytes = 17;

void Save(std::vector<SSmall>& objects, Tw::CMemoryStream& out, bool descriptions) {
    out.Resize(0, false);
    out.SetPosition(0);
    std::unique_ptr<Tw::ISerializationWriter> w(Tw::CreateSerializationWriter(1, &out, descriptions));
    w->BeginOfCollection("Objects", static_cast<uint32_t>(objects.size()), 0);
    for (SSmall& o : objects) {
        w->BeginOfBlock("Object", 1, 1, 0);
        o.Serialize(w.get(), 1);
        w->EndOfBlock();
    }
    w->EndOfCollection();
    w->Finish();
}

void Load(Tw::CMemoryStream& file, std::vector<SSmall>& read) {
    file.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> r(Tw::CreateSerializationReader(&file, false, true));
    const uint32_t count = r->BeginOfCollection("Objects", 0, 0);
    read.resize(count);
    for (SSmall& o : read) {
        r->BeginOfBlock("Object", 1, 1, 0);
        o.Serialize(r.get(), 1);
        r->EndOfBlock();
    }
    r->EndOfCollection();
    benchmark::DoNotOptimize(read.data());
}

std::vector<SSmall> MakeObjects() {
    std::vector<SSmall> objects(kCount);
    for (uint32_t i = 0; i < kCount; ++i) objects[i] = SSmall{i, i * 0.5f, i * 0.25f, static_cast<int32_t>(i % 9), (i & 1) != 0};
    return objects;
}

// The floor of a save: as many bytes as the saved file holds, appended one
// object's share at a time (the object's values first), then the rest.
void RawAppend(const std::vector<SSmall>& objects, const Tw::CMemoryStream& saved, Tw::CMemoryStream& out) {
    out.Resize(0, false);
    out.SetPosition(0);
    const uint32_t perObject = std::min<uint32_t>(saved.GetSize() / kCount, 256);
    uint8_t piece[256] = {};
    for (const SSmall& o : objects) {
        memcpy(piece, &o, std::min<size_t>(sizeof o, kValueBytes));
        out.Write(piece, perObject);
    }
    out.Write(saved.GetData(), saved.GetSize() - perObject * kCount);
    benchmark::DoNotOptimize(out.GetData());
}

// The floor of a load: the saved bytes read back one object at a time.
void RawRead(Tw::CMemoryStream& saved, std::vector<SSmall>& read) {
    saved.SetPosition(0);
    const uint32_t perObject = std::min<uint32_t>(saved.GetSize() / kCount, 256);
    uint8_t piece[256];
    read.resize(kCount);
    for (SSmall& o : read) {
        saved.Read(piece, perObject, 0);
        memcpy(static_cast<void*>(&o), piece, std::min<size_t>(sizeof o, kValueBytes));
    }
    benchmark::DoNotOptimize(read.data());
}

void BM_BinarySave(benchmark::State& state) {
    std::vector<SSmall> objects = MakeObjects();
    Tw::CMemoryStream out;
    Tw::CMemoryStream raw;
    Save(objects, out, state.range(0) != 0);
    const auto run = [&](size_t side) {
        if (side == 0) {
            Save(objects, out, state.range(0) != 0);
        } else {
            RawAppend(objects, out, raw);
        }
    };
    run(0);
    run(1);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    state.SetItemsProcessed(state.iterations() * kCount);
    state.counters["over_floor"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "over_floor: a raw append of the same bytes");
}
BENCHMARK(BM_BinarySave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(TwBench::MinTime(1.0));

void BM_BinaryLoad(benchmark::State& state) {
    std::vector<SSmall> objects = MakeObjects();
    Tw::CMemoryStream file;
    Save(objects, file, state.range(0) != 0);
    std::vector<SSmall> read;
    std::vector<SSmall> rawRead;
    const auto run = [&](size_t side) {
        if (side == 0) {
            Load(file, read);
        } else {
            RawRead(file, rawRead);
        }
    };
    run(0);
    run(1);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    state.SetItemsProcessed(state.iterations() * kCount);
    state.counters["over_floor"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "over_floor: a raw read of the same bytes");
}
BENCHMARK(BM_BinaryLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(TwBench::MinTime(1.0));

}  // namespace
