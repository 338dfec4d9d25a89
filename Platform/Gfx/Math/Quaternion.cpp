/*
 * Creates, combines and interpolates rotation quaternions that agree with the row-vector matrices.
 * Yaw, pitch and roll pass through a matrix, which QuaternionRotationMatrix turns back into a
 * quaternion, so both forms share one rotation order. Multiplication and interpolation do not
 * renormalise their results.
 */
#include "Platform/Gfx/Math/Quaternion.h"

#include <cmath>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"

namespace Platform::Gfx {

Quat* QuaternionIdentity(Quat* out) {
    *out = Quat{0, 0, 0, 1};
    return out;
}

Quat* QuaternionRotationAxis(Quat* out, const Vec3* axis, float angle) {
    Vec3 v;
    Vec3Normalize(&v, axis);
    // Half the angle, because a quaternion acts twice in a rotation: a quarter turn about z is
    // about (0, 0, 0.707, 0.707).
    const float s = std::sin(angle * 0.5f);
    *out = Quat{v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
    return out;
}

Quat* QuaternionRotationYawPitchRoll(Quat* out, float yaw, float pitch, float roll) {
    Matrix m;
    MatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
    return QuaternionRotationMatrix(out, &m);
}

Quat* QuaternionRotationMatrix(Quat* out, const Matrix* m) {
    // Written for the row-vector matrices of MatrixRotationQuaternion.
    const float trace = m->m[0][0] + m->m[1][1] + m->m[2][2];
    // Reads only the upper 3 x 3, which must be a pure rotation. Each branch takes one component
    // from a square root, with s four times that component, and divides the others by s. Choosing
    // a large component keeps s well away from zero.
    Quat q;
    if (trace > 0.0f) {
        // The trace is 4 w^2 - 1, so a positive one means w above 0.5. The identity gives s = 4
        // and w = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = Quat{(m->m[1][2] - m->m[2][1]) / s, (m->m[2][0] - m->m[0][2]) / s, (m->m[0][1] - m->m[1][0]) / s,
                 0.25f * s};
    } else if (m->m[0][0] > m->m[1][1] && m->m[0][0] > m->m[2][2]) {
        // A half turn about x has diagonal 1, -1, -1 and trace -1; here s = 4 and x = 1, where the
        // first branch would have divided by zero.
        const float s = std::sqrt(1.0f + m->m[0][0] - m->m[1][1] - m->m[2][2]) * 2.0f;
        q = Quat{0.25f * s, (m->m[0][1] + m->m[1][0]) / s, (m->m[2][0] + m->m[0][2]) / s,
                 (m->m[1][2] - m->m[2][1]) / s};
    } else if (m->m[1][1] > m->m[2][2]) {
        const float s = std::sqrt(1.0f + m->m[1][1] - m->m[0][0] - m->m[2][2]) * 2.0f;
        q = Quat{(m->m[0][1] + m->m[1][0]) / s, 0.25f * s, (m->m[1][2] + m->m[2][1]) / s,
                 (m->m[2][0] - m->m[0][2]) / s};
    } else {
        const float s = std::sqrt(1.0f + m->m[2][2] - m->m[0][0] - m->m[1][1]) * 2.0f;
        q = Quat{(m->m[2][0] + m->m[0][2]) / s, (m->m[1][2] + m->m[2][1]) / s, 0.25f * s,
                 (m->m[0][1] - m->m[1][0]) / s};
    }
    *out = q;
    return out;
}

// Matches MatrixMultiply(a, b) on the corresponding rotation matrices.
Quat* QuaternionMultiply(Quat* out, const Quat* a, const Quat* b) {
    // Hamilton product b * a: a is applied first.
    const Quat p = *b, q = *a;
    *out = Quat{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
    return out;
}

float QuaternionDot(const Quat* a, const Quat* b) { return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w; }

Quat* QuaternionNormalize(Quat* out, const Quat* q) {
    const float length = std::sqrt(QuaternionDot(q, q));
    // A zero quaternion stays zero and does not become the identity.
    if (length == 0.0f) {
        *out = Quat{0, 0, 0, 0};
    } else {
        *out = Quat{q->x / length, q->y / length, q->z / length, q->w / length};
    }
    return out;
}

Quat* QuaternionSlerp(Quat* out, const Quat* a, const Quat* b, float t) {
    Quat target = *b;
    float cosine = QuaternionDot(a, b);
    // q and -q are the same rotation, so negating the target takes the shorter way round. At t = 1
    // the result may therefore be -b.
    if (cosine < 0.0f) {
        cosine = -cosine;
        target = Quat{-target.x, -target.y, -target.z, -target.w};
    }
    float wa = 1.0f - t, wb = t;
    // Nearly equal inputs keep the linear weights, since sin(angle) would approach zero as a
    // divisor. The limit also keeps acos within its domain when rounding lifts the cosine above 1.
    if (cosine < 0.9999f) {
        const float angle = std::acos(cosine);
        const float s = std::sin(angle);
        // Halfway from no turn to a quarter turn about z, angle is 45 degrees and both weights are
        // about 0.541, giving w = 0.924, an eighth turn. Both inputs must be unit length.
        wa = std::sin((1.0f - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    *out = Quat{wa * a->x + wb * target.x, wa * a->y + wb * target.y, wa * a->z + wb * target.z,
                wa * a->w + wb * target.w};
    return out;
}

}  // namespace Platform::Gfx
