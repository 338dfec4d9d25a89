#pragma once
// CSupport_SelectionMark: the editor's selection of entities, one object
// for the process.  The entity selection tool fills and clears it, the
// editing operations take a deleted entity out of it, and the display shows
// it as selection decals.  It carries the selection's category filter: only
// entities whose type's access category (modulo 32) has its bit set in the
// filter can be selected, and a filter of 0 (the start) lets none in.
//
// It keeps identifiers only: an entity deleted otherwise (by an undo) keeps
// its identifier in the selection until the selection changes.

#include <cstdint>
#include <set>
#include <vector>

// The selection as the tools and dialogs reach it.
class IEntitiesSelection {
public:
    virtual ~IEntitiesSelection() = default;
    virtual bool Add(uint32_t id) = 0;
    // True when it was selected.
    virtual bool Remove(uint32_t id) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(uint32_t id) const = 0;
    virtual uint32_t GetCount() const = 0;
    // The index-th identifier in ascending order; 0 beyond the end.
    virtual uint32_t GetAt(uint32_t index) const = 0;
};

// What the selection asks of the display: whether it draws objects and
// invisible objects (render flags 16 and 28), and its selection list.
class ISelectionDisplay {
public:
    virtual ~ISelectionDisplay() = default;
    virtual bool DrawsObjects() const = 0;
    virtual bool DrawsInvisibleObjects() const = 0;
    virtual void ShowSelection(const std::vector<uint32_t>& ids) = 0;
};

// The display's (without a display objects count as drawn, invisible ones
// not, as the display starts).
ISelectionDisplay& GetDisplaySelection();

class CSupport_SelectionMark final : public IEntitiesSelection {
public:
    // The display is not owned (null: the display's).
    explicit CSupport_SelectionMark(ISelectionDisplay* display = nullptr) : m_Display(display) {}

    // False for 0, an entity that does not exist, a type not shown in the
    // tools' lists, a visible entity while objects are not drawn or an
    // invisible one while invisible objects are not drawn, an entity
    // already selected and one the category filter keeps out.
    bool Add(uint32_t id) override;
    bool Remove(uint32_t id) override;
    void Clear() override;
    bool Contains(uint32_t id) const override { return m_Selected.count(id) != 0; }
    uint32_t GetCount() const override { return static_cast<uint32_t>(m_Selected.size()); }
    uint32_t GetAt(uint32_t index) const override;

    bool PassesCategoryFilter(uint32_t id) const;
    uint32_t GetCategoryFilter() const { return m_CategoryFilter; }
    // Selected entities that no longer pass leave the selection.
    void SetCategoryFilter(uint32_t mask);
    // Empties the vector and appends the selection in order; the count.
    uint32_t CopySelectionTo(std::vector<uint32_t>& ids) const;
    // Before each frame: the display's selection list follows a changed
    // selection.
    void UpdateSelectionDisplay();
    bool IsChanged() const { return m_Changed; }

private:
    ISelectionDisplay& Display() const { return m_Display != nullptr ? *m_Display : GetDisplaySelection(); }

    ISelectionDisplay* m_Display;
    std::set<uint32_t> m_Selected;
    bool m_Changed = true;
    uint32_t m_CategoryFilter = 0;
};

// The selection of the process.
CSupport_SelectionMark& GetSelectionMark();
