// What the tree effects share.  A vertex buffer holds up to 30 copies of a
// tree part, each vertex carrying its copy's number; copy k stands at
// g_vTreePosition[k]: x, y, z and, for the batched effects, the tree's
// scale (the falling effects read the fall angle there instead).  Tree
// models are drawn 20 world units to one of theirs.  g_TreeBatchParams.x
// is 1 for trees in explored but unseen squares, which are drawn dimmed.
// g_WindMatrices holds four wind matrices of four rows each (row vectors);
// a vertex bends by its matrix as far as its wind weight says.

float4 g_vTreePosition[30];
float4 g_TreeBatchParams = {0, 0, 0, 0};
float4 g_WindMatrices[16];
float4 g_LeafAngleMatrices[16];
float4 g_avLeafClusters[48];
float4 g_vMaterialDiffuse = {1, 1, 1, 1};
float4 g_vMaterialAmbient = {1, 1, 1, 1};
float4 g_ColorModifier = {1, 1, 1, 1};

glsl_common {{
const float TW_TREE_SCALE = 20.0;

vec3 tw_TreeWind(vec3 p, float matrixIndex, float weight) {
    int m = clamp(int(matrixIndex + 0.5), 0, 3) * 4;
    vec3 bent = p.x * g_WindMatrices[m].xyz + p.y * g_WindMatrices[m + 1].xyz + p.z * g_WindMatrices[m + 2].xyz;
    return mix(p, bent, clamp(weight, 0.0, 1.0));
}

// Turns the tree about its foot towards +x by `angle` radians.
vec3 tw_TreeFall(vec3 p, float angle) {
    float c = cos(angle), s = sin(angle);
    return vec3(p.x * c + p.z * s, p.y, -p.x * s + p.z * c);
}

int tw_TreeCopy(float copy) { return clamp(int(copy + 0.5), 0, 29); }

vec3 tw_TreeShade(vec3 colour) { return g_TreeBatchParams.x > 0.5 ? colour * 0.45 : colour; }

// Where a branch or frond vertex stands in the world: wind is (matrix,
// weight, copy); a falling tree turns over by its fall angle, a standing
// one grows by its scale.
vec4 tw_TreeStripWorld(vec3 position, vec3 wind, bool falling) {
    vec4 tree = g_vTreePosition[tw_TreeCopy(wind.z)];
    vec3 local = tw_TreeWind(position, wind.x, wind.y);
    local = falling ? tw_TreeFall(local, tree.w) * TW_TREE_SCALE : local * TW_TREE_SCALE * tree.w;
    return vec4(tree.xyz + local, 1.0);
}

// Where a leaf card's corner stands: corner is (cluster x 4 + corner,
// size, copy); the card faces the camera (in the shadow map's pass, the
// light) and rocks by its leaf angle.
vec4 tw_TreeLeafWorld(vec3 centre, vec2 wind, vec3 corner, bool falling) {
    vec4 tree = g_vTreePosition[tw_TreeCopy(corner.z)];
    int cluster = clamp(int(corner.x + 0.5), 0, 47);
    vec2 offset = g_avLeafClusters[cluster].xy * corner.y;
    vec2 rock = g_LeafAngleMatrices[((cluster / 4) % 4) * 4].xy;
    float rockLength = length(rock);
    if (rockLength > 0.0) offset = mat2(rock.x, rock.y, -rock.y, rock.x) / rockLength * offset;
    vec3 local = tw_TreeWind(centre, wind.x, wind.y);
    float scale = falling ? 1.0 : tree.w;
    local = falling ? tw_TreeFall(local, tree.w) * TW_TREE_SCALE : local * TW_TREE_SCALE * tree.w;
    // The shadow map's view may scale its axes: the card keeps its size.
    vec3 right = normalize(vec3(View[0][0], View[1][0], View[2][0]));
    vec3 up = normalize(vec3(View[0][1], View[1][1], View[2][1]));
    return vec4(tree.xyz + local + (offset.x * right + offset.y * up) * TW_TREE_SCALE * scale, 1.0);
}
}}
