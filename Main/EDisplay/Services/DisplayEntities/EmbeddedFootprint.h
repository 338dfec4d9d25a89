#pragma once
// The footprint of an embedded model placed on the map: the model's seam
// ring moved to the entity, and the terrain ring around it, found by walking
// the chain of tiles the seam crosses.  In each tile of the chain the
// outline transitions say which corners of the tile become vertices of the
// terrain ring and through which edge the walk enters the next tile; a
// corner whose step from the ring's last vertex would run between two chain
// tiles is refused, and the walk resumes once it is back on the ring's last
// vertex.  The tiles around the emitted corners form the footprint's tile
// set.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/DisplayEntities/EmbeddedGroundMesh.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"

namespace ED {

// One transition: the state for the next tile (the edge it is entered by,
// the traced side's corner first) and up to three corners of the current
// tile to emit (-1: none).
struct SOutlineTransition {
    int32_t NextFirst = 0;
    int32_t NextSecond = 0;
    int32_t Steps[3] = {-1, -1, -1};
};

// The transition for a state (the corners of the edge the tile was entered
// by) and the directions to the previous and the next chain tile (1 +x,
// 2 +y, 4 -x, 8 -y); null for a combination a 4-connected chain never
// forms.
const SOutlineTransition* FindOutlineTransition(int32_t first, int32_t second, uint8_t toPrevious, uint8_t toNext);

// Whether both tiles lie in the chain.
bool AreBothTilesInChain(const std::vector<SOutlineSquare>& chain, const SOutlineSquare& a, const SOutlineSquare& b);
// Whether the grid step from `last` to `next` may join the ring: refused
// when it runs between two chain tiles.
bool MayEmitOutlineCorner(const std::vector<SOutlineSquare>& chain, const SOutlineSquare& last,
                          const SOutlineSquare& next);

// The outline walk's case table over the transitions: in step the corners
// are emitted into the walk's points (the terrain ring) and the tiles
// around them into its squares (the tile set); after a refusal the walk
// resumes on the ring's last vertex.
class COutlineTransitionCases final : public IOutlineCaseTable {
public:
    explicit COutlineTransitionCases(const IEmbeddedGroundQueries& ground);
    const SOutlineCase* Find(const SSidePair& pair, uint8_t codeToPrevious, uint8_t codeToNext) const override;

    // The steps of one transition; false when a corner was refused (the
    // later ones are not tried).
    bool RunSteps(const SOutlineTransition& entry, SOutlineHandlerArgs& args) const;
    // After a refusal: corners are emitted again only from the step that
    // follows one lying on the ring's last vertex; true once back on it.
    bool ResumeSteps(const SOutlineTransition& entry, SOutlineHandlerArgs& args) const;
    // Corner k (0 .. 3) of the current tile as a ring vertex; false when
    // refused.
    bool EmitCorner(int32_t corner, SOutlineHandlerArgs& args) const;

private:
    const IEmbeddedGroundQueries& m_Ground;
    std::vector<std::pair<uint32_t, SOutlineCase>> m_Cases;  // by key
};

// The footprint of the outline placed at (x, y) turned by `angle`
// (radians): false when the outline places no point on the map.
bool BuildEmbeddedFootprint(CModelOutline& outline, float x, float y, float angle, const SOutlineTerrain& terrain,
                            const IEmbeddedGroundQueries& ground, SEmbeddedFootprint& out);

}  // namespace ED
