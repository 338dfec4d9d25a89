/*
 * Supplies the shared zero vector, the direction angle and the serialization of a 2D vector.
 * SerializeC2DVector opens a named block, lets the member table handle X and Y, then closes the
 * block.
 */
#include "EGameLogic/Core/2DVector.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr float kVectorTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

Tw::CMemberTable& VectorMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C2DVector, X), "X", Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C2DVector, Y), "Y", Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace

// Built on the first call, so it is also usable while other static objects are being initialized.
const C2DVector& GetZero2DVector() {
    static const C2DVector zero(0.0f, 0.0f);
    return zero;
}

bool C2DVector::IsNearlyZero(float tolerance) const { return IsNearlyEqual(GetZero2DVector(), tolerance); }

float C2DVector::GetAngle() const {
    // The direction cosines and their arc cosine are taken in double
    // precision: in single precision a direction just below the x axis, such
    // as (1, -0.0001), has a cosine of exactly 1 and would turn into 0
    // instead of almost 2 pi.
    const double x = X;
    const double y = Y;
    const double s = x * x + y * y;
    // Vectors no longer than about 1e-5 have no usable direction and give 0; the negated test
    // sends NaN the same way.
    if (!(s > 1e-10)) return 0.0f;
    const double l = std::sqrt(s);
    const double cx = x / l;
    const double cy = y / l;
    double angle;
    if (x > 0.0) {
        angle = std::acos(cx);
        if (!(cy > 0.0)) angle = static_cast<double>(kVectorTwoPi) - angle;
    } else {
        // In the left half the angle is measured from the negative x axis, then taken from or
        // added to pi: (0, 1) gives pi / 2, (0, -1) gives 3 pi / 2.
        angle = std::acos(-cx);
        if (cy > 0.0) {
            angle = static_cast<double>(kPi) - angle;
        } else {
            angle = angle + static_cast<double>(kPi);
        }
    }
    float a = static_cast<float>(angle);
    if (a < 0.0f) {
        if (a <= -kVectorTwoPi) a = std::fmod(a, kVectorTwoPi);
        a += kVectorTwoPi;
    } else if (a >= kVectorTwoPi) {
        // Keeps the result below 2 pi. The vector (1, 0) gets here, as y = 0 takes the 2 pi - 0
        // path above, and becomes 0.
        a = std::fmod(a, kVectorTwoPi);
    }
    return a;
}

void C2DVector::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    VectorMemberTable().Serialize(serializer, this);
}

void SerializeC2DVector(Tw::ISerializer* serializer, C2DVector& value, const char* name, uint32_t flags) {
    const uint32_t version = serializer->BeginOfBlock(name, 1, 1, flags);
    value.Serialize(serializer, version);
    serializer->EndOfBlock();
}

}  // namespace EGL
