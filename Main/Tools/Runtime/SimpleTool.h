#pragma once
// EToolsManager::ITool / CSimpleTool: a small object that attaches to a
// target object, optionally only to one that offers a required interface.
// A target that answers kToolHostId hears of the attach and the detach.

#include <cstdint>

namespace Tw {
class IObject;
}

namespace EToolsManager {

class ITool {
public:
    virtual uint32_t GetRequiredInterface() const = 0;
    virtual bool Attach(Tw::IObject* target) = 0;
    virtual Tw::IObject* GetTarget() const = 0;
    virtual void Detach() = 0;

protected:
    ~ITool() = default;
};

// The part of a target that hears of tools (kToolHostId).
class IToolHost {
public:
    virtual void OnToolAttached(ITool* tool) = 0;
    virtual void OnToolDetached(ITool* tool) = 0;

protected:
    ~IToolHost() = default;
};

class CSimpleTool : public ITool {
public:
    // requiredInterface 0: any target.
    explicit CSimpleTool(uint32_t requiredInterface = 0) : m_RequiredInterface(requiredInterface) {}
    virtual ~CSimpleTool() { Detach(); }
    CSimpleTool(const CSimpleTool&) = delete;
    CSimpleTool& operator=(const CSimpleTool&) = delete;

    uint32_t GetRequiredInterface() const override { return m_RequiredInterface; }
    // Refuses a null target and one without the required interface.
    bool Attach(Tw::IObject* target) override;
    Tw::IObject* GetTarget() const override { return m_Target; }
    void Detach() override;
    // The target's interface of the identifier, null without a target.
    template <class T>
    T* GetTargetPart(uint32_t interfaceId) const {
        return m_Target != nullptr ? static_cast<T*>(TargetCast(interfaceId)) : nullptr;
    }

private:
    void* TargetCast(uint32_t interfaceId) const;

    Tw::IObject* m_Target = nullptr;
    uint32_t m_RequiredInterface;
};

}  // namespace EToolsManager
