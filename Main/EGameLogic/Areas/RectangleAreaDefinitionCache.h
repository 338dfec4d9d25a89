#pragma once
// EGL::CRectangleAreaDefinitionCache: the rectangle area definitions built
// recently, shared through reference-counted handles.  Entries not looked up
// for the maximum age (600 turns) are dropped, and beyond the maximum count
// (64 at first) the least valuable unreferenced ones go; an entry that a
// handle still holds is never dropped.  Pruning runs only inside Lookup and
// SetMaxEntries.  The game logic owns one cache; the area holders and the
// area predicates reach it through GetRectangleAreaDefinitionCache.

#include <cstdint>
#include <vector>

#include "EGameLogic/Areas/RectangleAreaDefinition.h"
#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class ITurnSource;

class CRectangleAreaDefinitionCache {
public:
    class CHandle;

    class CEntry {
    public:
        const CRectangleAreaDefinition& GetDefinition() const { return m_Definition; }
        int32_t GetReferenceCount() const { return m_ReferenceCount; }
        int32_t GetUseCount() const { return m_UseCount; }
        int32_t GetLastUseTurn() const { return m_LastUseTurn; }

    private:
        friend class CRectangleAreaDefinitionCache;
        friend class CHandle;

        enum EOwner : uint8_t {
            OwnerCache,   // deleted by the cache's prune or destruction
            OwnerHandles, // deleted with its last handle (cache gone, or built without one)
            OwnerNobody,  // the shared empty definition: never deleted
        };

        // The corners and angle the definition was built from: a lookup with
        // the same bits finds the entry without building the shape again.
        bool HasKey(const C2DVector& a, const C2DVector& b, float angle) const;

        CRectangleAreaDefinition m_Definition;
        C2DVector m_KeyA;
        C2DVector m_KeyB;
        float m_KeyAngle = 0.0f;
        int32_t m_ReferenceCount = 0;
        int32_t m_UseCount = 0;
        int32_t m_LastUseTurn = 0;
        EOwner m_Owner = OwnerCache;
    };

    // A counted reference to an entry; an empty handle refers to nothing.
    class CHandle {
    public:
        CHandle() = default;
        CHandle(const CHandle& other);
        CHandle(CHandle&& other) noexcept;
        CHandle& operator=(const CHandle& other);
        CHandle& operator=(CHandle&& other) noexcept;
        ~CHandle() { Release(); }

        void Release();
        bool IsEmpty() const { return m_Entry == nullptr; }
        const CEntry* GetEntry() const { return m_Entry; }
        // The shared empty definition for an empty handle.
        const CRectangleAreaDefinition& GetDefinition() const;
        const std::vector<SCellRun>& GetRuns() const { return GetDefinition().GetRuns(); }

    private:
        friend class CRectangleAreaDefinitionCache;
        explicit CHandle(CEntry* entry);

        CEntry* m_Entry = nullptr;
    };

    static constexpr uint32_t kDefaultMaxEntries = 64;
    static constexpr int32_t kDefaultMaxAge = 600;
    // The script setter takes sizes up to this.
    static constexpr uint32_t kMaxScriptSize = 4999;

    // The turns come from the owner (the game logic), which outlives the cache.
    explicit CRectangleAreaDefinitionCache(const ITurnSource& turns);
    // Deletes every unreferenced entry; referenced ones go with their last
    // handle.
    ~CRectangleAreaDefinitionCache();
    CRectangleAreaDefinitionCache(const CRectangleAreaDefinitionCache&) = delete;
    CRectangleAreaDefinitionCache& operator=(const CRectangleAreaDefinitionCache&) = delete;

    // The definition for the corners (relative to the area's position) and
    // the angle.  Corners equal within 1e-10 give the shared empty definition
    // without pruning or touching any entry.
    CHandle Lookup(const C2DVector& a, const C2DVector& b, float angle);
    // A definition built for one use, outside any cache.
    static CHandle BuildUncached(const C2DVector& a, const C2DVector& b, float angle);
    // The same for a quadrilateral (CRectangleAreaDefinition::SetFromCorners).
    static CHandle BuildFromCornerSquares(const C2DVector corners[4]);

    // Stores a different maximum and prunes at once.
    void SetMaxEntries(uint32_t maxEntries);
    // The script function's rule: sizes that, taken as unsigned, exceed
    // kMaxScriptSize are ignored.
    void SetMaxEntriesFromScript(int64_t size);

    uint32_t GetMaxEntries() const { return m_MaxEntries; }
    int32_t GetMaxAge() const { return m_MaxAge; }
    int32_t GetLastPruneTurn() const { return m_LastPruneTurn; }
    // Most valuable first.
    size_t GetEntryCount() const { return m_Entries.size(); }
    const CEntry& GetEntry(size_t index) const { return *m_Entries[index]; }

    // The process-wide empty definition that degenerate rectangles share.
    static const CEntry& GetSharedEmptyEntry();

private:
    static CEntry* SharedEmptyEntry();
    static bool IsBetter(const CEntry& x, const CEntry& y);
    int32_t GetNow() const;
    void Prune();
    // Keeps an entry the count prune dropped (its shape, under its key) for
    // a while, deleting the oldest beyond kRecycled.
    void Recycle(CEntry* entry);
    // Takes back the dropped entry built from these corners and angle (null
    // when there is none), reset as a new entry.
    CEntry* TakeRecycled(const C2DVector& a, const C2DVector& b, float angle);

    const ITurnSource& m_Turns;
    std::vector<CEntry*> m_Entries;
    uint32_t m_MaxEntries = kDefaultMaxEntries;
    int32_t m_MaxAge = kDefaultMaxAge;
    int32_t m_LastPruneTurn = 0;
    // Keys are built here; a new entry takes the built definition by
    // exchange.
    CRectangleAreaDefinition m_Scratch;
    // Entries the count prune dropped, newest last: in a turn that does not
    // advance (the editor) a new entry ranks last and goes at the next
    // lookup, and a drag of the placer asks for the same few shapes over and
    // over; those come back from here instead of being built again.  Not
    // entries of the cache: they hold no handles and count for nothing.
    static constexpr size_t kRecycled = 16;
    std::vector<CEntry*> m_Recycled;
};

// The game logic's cache (null while there is none).  The logic installs it
// when it is created and removes it when it goes; answers the previous one.
CRectangleAreaDefinitionCache* GetRectangleAreaDefinitionCache();
CRectangleAreaDefinitionCache* SetRectangleAreaDefinitionCache(CRectangleAreaDefinitionCache* cache);

// Looks the area up in the game logic's cache, or builds it for one use when
// there is no cache (tools and tests that run without a game logic).
CRectangleAreaDefinitionCache::CHandle LookupRectangleAreaDefinition(const C2DVector& a, const C2DVector& b,
                                                                     float angle);

}  // namespace EGL
