/*
 * Computes per-vertex texture derivatives and, on request, normals for a mesh, splitting vertices
 * whose triangles disagree. The mesh is read into CPU arrays, each face's derivatives are filed
 * under its three vertices, and the corners of a vertex are gathered into groups. Each group
 * beyond the first becomes an appended vertex, with the indices of its corners re-pointed. Only
 * then are the sums orthogonalised, normalised and written into the byte copy, which goes to the
 * mesh itself or to a new one. The source mesh is not written before that last step, so an earlier
 * failure leaves its contents as they were.
 */
#include "Platform/Gfx/Mesh/TangentFrame.h"

#include <cmath>
#include <cstring>

#include "Platform/Gfx/Math/Vector.h"

namespace Platform::Gfx {
namespace {

// One face's contribution to one vertex. The face and corner (0 to 2) locate the index entry to
// rewrite if the vertex is split; u and v stay zero when the face has no usable texture area.
struct TangentCorner {
    uint32_t face;
    int corner;
    Vec3 u, v;  // unit derivatives of the face
    float weight;
};

// Corners that will share one output vertex. The vectors are weighted sums of unit derivatives, so
// the length of u divided by weight tells how well the corners agree: 1 when parallel, near 0 when
// they cancel.
struct TangentGroup {
    Vec3 u{0, 0, 0}, v{0, 0, 0};
    float weight = 0;
    std::vector<size_t> corners;  // indices into the vertex's corner list
};

Vec3 TangentUnit(Vec3 a) {
    Vec3 r;
    Vec3Normalize(&r, &a);
    return r;
}

float TangentCornerAngle(const Vec3& at, const Vec3& p, const Vec3& q) {
    Vec3 a = TangentUnit(p - at), b = TangentUnit(q - at);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN, hence the clamp.
    const float c = std::fmax(-1.0f, std::fmin(1.0f, Vec3Dot(&a, &b)));
    return std::acos(c);
}

// Removes the part of `t` along `n` (a unit vector).
Vec3 TangentOrthogonal(const Vec3& t, const Vec3& n) { return t - n * Vec3Dot(&n, &t); }

}  // namespace

Result ComputeTangentFrameEx(Mesh* mesh, uint32_t texInUsage, uint32_t texInIndex, uint32_t uOutUsage,
                             uint32_t uOutIndex, uint32_t vOutUsage, uint32_t vOutIndex, uint32_t normalOutUsage,
                             uint32_t normalOutIndex, uint32_t options, const uint32_t* adjacency,
                             float partialEdgeThreshold, float singularPointThreshold, float normalEdgeThreshold,
                             Mesh** out, std::vector<uint32_t>* vertexMapping) {
    (void)adjacency;
    (void)normalEdgeThreshold;
    // The output pointer may be null only when working in place.
    if (mesh == nullptr || (out == nullptr && (options & TANGENT_GENERATE_IN_PLACE) == 0)) return ERR_INVALIDCALL;
    const std::vector<VertexElement>& decl = mesh->Declaration();
    const VertexElement* positionElement = FindElement(decl, DECLUSAGE_POSITION, 0);
    const VertexElement* texElement = FindElement(decl, texInUsage, texInIndex);
    const VertexElement* uElement = uOutUsage == TANGENT_NO_OUTPUT ? nullptr : FindElement(decl, uOutUsage, uOutIndex);
    const VertexElement* vElement = vOutUsage == TANGENT_NO_OUTPUT ? nullptr : FindElement(decl, vOutUsage, vOutIndex);
    const VertexElement* normalElement =
        normalOutUsage == TANGENT_NO_OUTPUT ? nullptr : FindElement(decl, normalOutUsage, normalOutIndex);
    // A requested output must already have an element in the declaration; none is added here.
    if (positionElement == nullptr || texElement == nullptr || (uOutUsage != TANGENT_NO_OUTPUT && uElement == nullptr) ||
        (vOutUsage != TANGENT_NO_OUTPUT && vElement == nullptr) ||
        (normalOutUsage != TANGENT_NO_OUTPUT && normalElement == nullptr)) {
        return ERR_INVALIDCALL;
    }
    const uint32_t stride = mesh->GetNumBytesPerVertex();
    const uint32_t vertexCount = mesh->GetNumVertices();
    const uint32_t faces = mesh->GetNumFaces();
    std::vector<uint8_t> vertices = mesh->ReadVertices();
    std::vector<uint32_t> indices = mesh->ReadIndices();
    const auto read = [&](const VertexElement* e, uint32_t v) {
        float f[4];
        ReadElement(e->Type, vertices.data() + size_t{v} * stride + e->Offset, f);
        return Vec4{f[0], f[1], f[2], f[3]};
    };
    std::vector<Vec3> position(vertexCount), normal(vertexCount, Vec3{0, 0, 0});
    std::vector<Vec2> uv(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const Vec4 p = read(positionElement, v), t = read(texElement, v);
        position[v] = Vec3{p.x, p.y, p.z};
        uv[v] = Vec2{t.x, t.y};
        // With neither a normal element nor TANGENT_CALCULATE_NORMALS the normals stay zero, which
        // later turns orthogonalisation off.
        if (normalElement != nullptr && (options & TANGENT_CALCULATE_NORMALS) == 0) {
            const Vec4 n = read(normalElement, v);
            normal[v] = TangentUnit(Vec3{n.x, n.y, n.z});
        }
    }

    // Per-face derivatives, collected at each corner's vertex.
    std::vector<std::vector<TangentCorner>> corners(vertexCount);
    std::vector<Vec3> faceNormalSum(vertexCount, Vec3{0, 0, 0});
    for (uint32_t f = 0; f < faces; ++f) {
        const uint32_t i0 = indices[size_t{f} * 3], i1 = indices[size_t{f} * 3 + 1], i2 = indices[size_t{f} * 3 + 2];
        const Vec3 e1 = position[i1] - position[i0], e2 = position[i2] - position[i0];
        const float du1 = uv[i1].x - uv[i0].x, dv1 = uv[i1].y - uv[i0].y;
        const float du2 = uv[i2].x - uv[i0].x, dv2 = uv[i2].y - uv[i0].y;
        // Twice the signed area of the triangle in texture space. With coordinates (0,0), (1,0),
        // (0,1) it is 1 and du is along e1; mirrored to (0,0), (-1,0), (0,1) it is -1 and du turns
        // to -e1.
        const float det = du1 * dv2 - du2 * dv1;
        Vec3 du{0, 0, 0}, dv{0, 0, 0};
        // A face with almost no texture area would divide by nearly zero; its derivatives stay
        // zero and add nothing to a sum.
        if (std::fabs(det) > 1e-12f) {
            du = TangentUnit((e1 * dv2 - e2 * dv1) * (1.0f / det));
            dv = TangentUnit((e2 * du1 - e1 * du2) * (1.0f / det));
        }
        Vec3 faceNormal;
        Vec3Cross(&faceNormal, &e1, &e2);
        if ((options & TANGENT_WIND_CW) != 0) faceNormal = -faceNormal;
        const float area = Vec3Length(&faceNormal) * 0.5f;
        const uint32_t ids[3] = {i0, i1, i2};
        for (int c = 0; c < 3; ++c) {
            const uint32_t at = ids[c];
            // The corner angle is the default weight, so cutting a flat face into more triangles
            // does not change its pull on a vertex. If both weight options are set, the equal
            // weight wins because it is applied last.
            float weight = TangentCornerAngle(position[at], position[ids[(c + 1) % 3]], position[ids[(c + 2) % 3]]);
            if ((options & TANGENT_WEIGHT_BY_AREA) != 0) weight = area;
            if ((options & TANGENT_WEIGHT_EQUAL) != 0) weight = 1.0f;
            corners[at].push_back(TangentCorner{f, c, du, dv, weight});
            faceNormalSum[at] = faceNormalSum[at] + TangentUnit(faceNormal) * weight;
        }
    }
    if ((options & TANGENT_CALCULATE_NORMALS) != 0) {
        for (uint32_t v = 0; v < vertexCount; ++v) normal[v] = TangentUnit(faceNormalSum[v]);
    }

    // Group the corners of each vertex by agreeing derivatives; every group
    // after the first becomes a new vertex.
    std::vector<uint8_t> outVertices = vertices;
    std::vector<uint32_t> mapping(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) mapping[v] = v;
    std::vector<Vec3> outU(vertexCount, Vec3{0, 0, 0}), outV(vertexCount, Vec3{0, 0, 0});
    std::vector<Vec3> outNormal = normal;
    // A zero vector agrees with everything, so faces without derivatives join an existing group
    // and do not force a split. The comparison is strict: at a threshold of 0, perpendicular
    // directions (dot 0) already disagree.
    const auto agree = [&](const Vec3& a, const Vec3& b) {
        const float la = Vec3Length(&a), lb = Vec3Length(&b);
        if (la == 0.0f || lb == 0.0f) return true;
        return Vec3Dot(&a, &b) / (la * lb) > partialEdgeThreshold;
    };
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const std::vector<TangentCorner>& list = corners[v];
        std::vector<TangentGroup> groups;
        for (size_t k = 0; k < list.size(); ++k) {
            const TangentCorner& corner = list[k];
            TangentGroup* target = nullptr;
            for (TangentGroup& g : groups) {
                // The corner is tested against the group's running sum and the first match is
                // taken, so the grouping can depend on face order. Both derivatives must agree,
                // since a mirrored v alone is enough to need a separate frame.
                if (agree(g.u, corner.u) && agree(g.v, corner.v)) {
                    target = &g;
                    break;
                }
            }
            // The pointer is valid only until the next emplace_back may move the groups; it is
            // looked up afresh for each corner.
            if (target == nullptr) target = &groups.emplace_back();
            target->u = target->u + corner.u * corner.weight;
            target->v = target->v + corner.v * corner.weight;
            target->weight += corner.weight;
            target->corners.push_back(k);
        }
        // Singular groups split into one vertex a corner.
        std::vector<TangentGroup> finished;
        for (TangentGroup& g : groups) {
            const float length = Vec3Length(&g.u);
            // Two unit vectors of weight 1 at 90 degrees sum to length 1.41 against weight 2, a
            // ratio of 0.71, so a threshold of 0.25 keeps them together. Only u is tested, and a
            // lone corner has nothing to split.
            if (g.corners.size() > 1 && g.weight > 0 && length < singularPointThreshold * g.weight) {
                for (size_t k : g.corners) {
                    TangentGroup single;
                    single.u = list[k].u;
                    single.v = list[k].v;
                    single.weight = list[k].weight;
                    single.corners.push_back(k);
                    finished.push_back(single);
                }
            } else {
                finished.push_back(std::move(g));
            }
        }
        // The first group keeps the original vertex number, so an unsplit vertex needs no index
        // change. A vertex no face uses has no groups and keeps zero derivatives.
        for (size_t gi = 0; gi < finished.size(); ++gi) {
            uint32_t target = v;
            if (gi > 0) {
                // The mapping, vertex bytes, derivatives and normals must all grow together,
                // because the new number indexes each of them.
                target = static_cast<uint32_t>(mapping.size());
                mapping.push_back(v);
                // The bytes come from the untouched source array; inserting a vector's own range
                // into itself would be invalid once it reallocates.
                outVertices.insert(outVertices.end(), vertices.begin() + static_cast<ptrdiff_t>(size_t{v} * stride),
                                   vertices.begin() + static_cast<ptrdiff_t>(size_t{v + 1} * stride));
                outU.push_back(Vec3{0, 0, 0});
                outV.push_back(Vec3{0, 0, 0});
                outNormal.push_back(normal[v]);
                for (size_t k : finished[gi].corners) {
                    indices[size_t{list[k].face} * 3 + static_cast<size_t>(list[k].corner)] = target;
                }
            }
            outU[target] = finished[gi].u;
            outV[target] = finished[gi].v;
        }
    }
    const uint32_t newCount = static_cast<uint32_t>(mapping.size());
    // Splitting can carry a mesh past what 16-bit indices allow, so the limit is checked again on
    // the final count.
    if ((mesh->GetOptions() & MESH_32BIT) == 0 && newCount > 0xFFFF) {
        return ERR_INVALIDCALL;
    }

    // Orthogonalise, normalise and write.
    for (uint32_t v = 0; v < newCount; ++v) {
        const Vec3 n = outNormal[v];
        Vec3 u = outU[v], w = outV[v];
        const bool haveNormal = Vec3LengthSq(&n) > 0;
        // The normal's part is removed from both vectors first, then the leading vector's part
        // from the other, so the leading one keeps its direction. With n (0,0,1), u (1,0,0.5) and
        // w (1,1,0), u becomes (1,0,0) and w becomes (0,1,0).
        if ((options & TANGENT_DONT_ORTHOGONALIZE) == 0 && haveNormal) {
            if ((options & TANGENT_ORTHOGONALIZE_FROM_V) != 0) {
                w = TangentOrthogonal(w, n);
                u = TangentOrthogonal(u, n);
                u = TangentOrthogonal(u, TangentUnit(w));
            } else {
                u = TangentOrthogonal(u, n);
                w = TangentOrthogonal(w, n);
                w = TangentOrthogonal(w, TangentUnit(u));
            }
        }
        if ((options & TANGENT_DONT_NORMALIZE_PARTIALS) == 0) {
            u = TangentUnit(u);
            w = TangentUnit(w);
        }
        // Handedness: whether (u, v, n) is right-handed.
        Vec3 cross;
        Vec3Cross(&cross, &n, &u);
        // The sign lets a shader rebuild the second vector as cross(n, u) times w. A zero normal
        // gives +1.
        const float handedness = Vec3Dot(&cross, &w) < 0.0f ? -1.0f : 1.0f;
        uint8_t* base = outVertices.data() + size_t{v} * stride;
        if (uElement != nullptr) {
            const float value[4] = {u.x, u.y, u.z, handedness};
            WriteElement(uElement->Type, value, base + uElement->Offset);
        }
        if (vElement != nullptr) {
            const float value[4] = {w.x, w.y, w.z, 1.0f};
            WriteElement(vElement->Type, value, base + vElement->Offset);
        }
        if (normalElement != nullptr && (options & TANGENT_CALCULATE_NORMALS) != 0) {
            const float value[4] = {n.x, n.y, n.z, 0.0f};
            WriteElement(normalElement->Type, value, base + normalElement->Offset);
        }
    }
    // Filled before the in-place check below, so the caller receives the mapping even when that
    // check refuses the call.
    if (vertexMapping != nullptr) *vertexMapping = mapping;

    if ((options & TANGENT_GENERATE_IN_PLACE) != 0) {
        if (newCount != vertexCount) return ERR_INVALIDCALL;  // splitting needs a new mesh
        // Faces are neither added nor reordered, so the attribute ids carry over unchanged.
        const Result r = mesh->Replace(outVertices, indices, mesh->Attributes());
        if (Succeeded(r) && out != nullptr) {
            // The caller gets its own reference to the same mesh and must release it.
            mesh->AddRef();
            *out = mesh;
        }
        return r;
    }
    ComPtr<IDevice> device;
    mesh->GetDevice(device.ReleaseAndGetAddressOf());
    std::vector<VertexElement> elements = decl;
    // CreateMesh takes the elements as a bare pointer, so the end marker tells it where they stop.
    elements.push_back(DeclEnd());
    ComPtr<Mesh> created;
    Result r = CreateMesh(faces, newCount, mesh->GetOptions(), elements.data(), device.Get(),
                          created.ReleaseAndGetAddressOf());
    if (Succeeded(r)) r = created->Replace(outVertices, indices, mesh->Attributes());
    if (Failed(r)) return r;
    *out = created.Detach();
    return S_OK;
}

}  // namespace Platform::Gfx
