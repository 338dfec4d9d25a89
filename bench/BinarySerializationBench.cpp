// Binary save and load of a collection of 100,000 small objects through
// their member table.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

void Save(std::vector<SSmall>& objects, Tw::CMemoryStream& out, bool descriptions) {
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

std::vector<SSmall> MakeObjects() {
    std::vector<SSmall> objects(kCount);
    for (uint32_t i = 0; i < kCount; ++i) objects[i] = SSmall{i, i * 0.5f, i * 0.25f, static_cast<int32_t>(i % 9), (i & 1) != 0};
    return objects;
}

void BM_BinarySave(benchmark::State& state) {
    std::vector<SSmall> objects = MakeObjects();
    for (auto _ : state) {
        Tw::CMemoryStream out;
        Save(objects, out, state.range(0) != 0);
        benchmark::DoNotOptimize(out.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BinarySave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BinaryLoad(benchmark::State& state) {
    std::vector<SSmall> objects = MakeObjects();
    Tw::CMemoryStream file;
    Save(objects, file, state.range(0) != 0);
    for (auto _ : state) {
        file.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> r(Tw::CreateSerializationReader(&file, false, true));
        const uint32_t count = r->BeginOfCollection("Objects", 0, 0);
        std::vector<SSmall> read(count);
        for (SSmall& o : read) {
            r->BeginOfBlock("Object", 1, 1, 0);
            o.Serialize(r.get(), 1);
            r->EndOfBlock();
        }
        r->EndOfCollection();
        benchmark::DoNotOptimize(read.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BinaryLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
