#pragma once
// EGL::ISlot and EGL::TSlot: a behaviour's or an effect's record of
// arguments, offered to the display, which copies it out.  A slot class
// names its argument record and a fixed identifier; the display finds the
// slot it expects by a cast to that class.

#include <cstdint>

namespace EGL {

class ISlot {
public:
    virtual ~ISlot() = default;
    virtual int32_t GetSlotID() const = 0;
};

template <class Args, int32_t ID>
class TSlot : public ISlot {
public:
    static constexpr int32_t kSlotID = ID;
    int32_t GetSlotID() const override { return ID; }
    // Copies the record into `args`.
    virtual void CopyArgs(Args& args) const = 0;
};

}  // namespace EGL
