/*
 * Turns one FixedFunctionKey into the text of a matching vertex and fragment shader. The vertex
 * half works out position, clip distances, colours, the texture coordinates of each stage and the
 * fog factor, and passes them on as outputs. The fragment half runs the stages in order over a
 * running colour, then applies specular, fog and the alpha test. The text depends on nothing but
 * the key, so equal keys give equal programs. Outputs of one half and inputs of the other must
 * keep the same names, types and flat qualifier, or the program won't link.
 */
#include "Platform/Gfx/FixedFunction/FixedFunctionProgram.h"

namespace Platform::Gfx::FixedFunction {
namespace {

// Both shaders get this whole block, so a uniform can't end up with different types in the two,
// which would fail at link time. A GLSL compiler may drop the ones a program doesn't use, so a
// missing location is normal.
constexpr const char* kFfpUniforms =
    "uniform mat4 tw_World;\n"
    "uniform mat4 tw_WorldView;\n"
    "uniform mat4 tw_Projection;\n"
    "uniform mat4 tw_TexMatrix[2];\n"
    "uniform vec4 tw_Viewport;\n"
    "uniform vec2 tw_DepthRange;\n"
    "uniform vec4 tw_TFactor;\n"
    "uniform vec4 tw_FogColor;\n"
    "uniform vec4 tw_Fog;\n"
    "uniform vec4 tw_Point;\n"
    "uniform vec4 tw_PointScale;\n"
    "uniform vec4 tw_ClipPlane[6];\n"
    "uniform int tw_ClipMask;\n";

// A default StageKey has colorOp 0, which counts as off just like TOP_DISABLE.
bool FfpStageOn(const StageKey& stage) { return stage.colorOp != TOP_DISABLE && stage.colorOp != 0; }

// Whether any argument of the stage reads its texture, or the stage's
// operation reads the texture's alpha.
bool FfpReadsTexture(const StageKey& stage) {
    // The low four bits choose the source; modifier bits sit above them and must be masked off.
    // Arguments are tested even when the operation ignores them, which costs at most an unneeded
    // fetch.
    const auto reads = [](uint8_t arg) { return (arg & 0xF) == TA_TEXTURE; };
    for (int i = 0; i < 3; ++i) {
        if (reads(stage.colorArg[i]) || reads(stage.alphaArg[i])) return true;
    }
    return stage.colorOp == TOP_BLENDTEXTUREALPHA || stage.alphaOp == TOP_BLENDTEXTUREALPHA ||
           stage.colorOp == TOP_BLENDTEXTUREALPHAPM || stage.alphaOp == TOP_BLENDTEXTUREALPHAPM;
}

// Returns an expression that is a plain name, a constructor call or parenthesised, so FfpOperation
// can join it to operators and append a swizzle directly. In stage 0 the current colour is the
// diffuse colour, as no stage has run yet.
std::string FfpArg(uint8_t arg, uint32_t stage) {
    std::string base;
    switch (arg & 0xF) {
        case TA_DIFFUSE: base = "diffuse"; break;
        case TA_CURRENT: base = stage == 0 ? "diffuse" : "current"; break;
        case TA_TEXTURE: base = "tex"; break;
        case TA_TFACTOR:
        case TA_CONSTANT: base = "tw_TFactor"; break;
        case TA_SPECULAR: base = "specular"; break;
        case TA_TEMP: base = "temp"; break;
        default: base = "vec4(0.0)"; break;
    }
    // Complement goes first, so an argument with both modifiers becomes vec4((vec4(1.0) - tex).a),
    // one minus alpha in all four channels.
    if ((arg & TA_COMPLEMENT) != 0) base = "(vec4(1.0) - " + base + ")";
    if ((arg & TA_ALPHAREPLICATE) != 0) base = "vec4(" + base + ".a)";
    return base;
}

// The operation's value as a vec4 expression of its arguments.
std::string FfpOperation(uint8_t op, const uint8_t args[3], uint32_t stage) {
    // The key stores ARG1, ARG2, ARG0 in that order, hence a0 comes from args[2]. Results are not
    // parenthesised as a whole: modulating texture and diffuse gives "tex * diffuse", and the
    // caller must wrap it before taking .rgb or .a.
    const std::string a1 = FfpArg(args[0], stage), a2 = FfpArg(args[1], stage), a0 = FfpArg(args[2], stage);
    switch (op) {
        case TOP_SELECTARG1: return a1;
        case TOP_SELECTARG2: return a2;
        case TOP_MODULATE: return a1 + " * " + a2;
        case TOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
        case TOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
        case TOP_ADD: return a1 + " + " + a2;
        case TOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
        case TOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
        case TOP_SUBTRACT: return a1 + " - " + a2;
        // Two inputs of 0.5 give 0.5 + 0.5 - 0.25 = 0.75; inputs within 0..1 can't exceed 1.
        case TOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        // GLSL's mix(x, y, t) returns y at t = 1, so ARG2 goes first and a weight of 1 selects
        // ARG1. The other blends and LERP follow the same order.
        case TOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
        case TOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", tex.a)";
        case TOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", tw_TFactor.a)";
        case TOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - tex.a)";
        case TOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", " + (stage == 0 ? "diffuse" : "current") + ".a)";
        // Maps 0..1 colours to signed vectors: two arguments of (0.5, 0.5, 1.0) give 4 * 0.5 * 0.5
        // = 1. Negative results are cut to 0 by the clamp at the end of the stage.
        case TOP_DOTPRODUCT3: return "vec4(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
        case TOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
        case TOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
        default: return a1;
    }
}

std::string FfpVertex(const FixedFunctionKey& key) {
    std::string s = "#version 330 core\n";
    s += "layout(location = 0) in vec4 tw_InPosition;\n";
    if (key.hasDiffuse) s += "layout(location = 2) in vec4 tw_InDiffuse;\n";
    if (key.hasSpecular) s += "layout(location = 3) in vec4 tw_InSpecular;\n";
    if (key.hasPointSize) s += "layout(location = 15) in float tw_InPSize;\n";
    for (uint32_t i = 0; i < key.texSets; ++i) {
        // Set i sits at location 4 + i, so set 3 is at 7. Sets of size 0 are left undeclared, and
        // the stage loop below relies on texCoordSize being 0 for a set the vertex lacks.
        if (key.texSetSize[i] != 0) {
            s += "layout(location = " + std::to_string(4 + i) + ") in vec4 tw_InTex" + std::to_string(i) + ";\n";
        }
    }
    s += kFfpUniforms;
    const char* flat = key.flat ? "flat " : "";
    s += std::string(flat) + "out vec4 tw_Diffuse;\n";
    s += std::string(flat) + "out vec4 tw_Specular;\n";
    s += "out vec4 tw_Tex0;\nout vec4 tw_Tex1;\nout float tw_FogFactor;\n";
    // The array needs an explicit size because the shader indexes it with a loop variable. Both
    // branches below write all six entries, since an enabled clip distance that isn't written is
    // undefined.
    s += "out float gl_ClipDistance[6];\n";
    s += "void main() {\n";
    s += "    vec4 eye;\n";
    if (key.pretransformed) {
        // Positions are already in pixels, with the reciprocal of w in p.w. For a viewport at 0 of
        // width 640, x = 320 gives 0; y is flipped so the top edge becomes 1. Multiplying by w
        // cancels the hardware's divide yet keeps interpolation perspective-correct. Zero p.w and
        // an empty depth range are guarded against division. Only depth goes into eye, so fog
        // measures p.z, and user clip planes have no effect.
        s += "    vec4 p = tw_InPosition;\n"
             "    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n"
             "    vec2 ndc = vec2((p.x - tw_Viewport.x) / tw_Viewport.z * 2.0 - 1.0,\n"
             "                    1.0 - (p.y - tw_Viewport.y) / tw_Viewport.w * 2.0);\n"
             "    float range = tw_DepthRange.y - tw_DepthRange.x;\n"
             "    float z = range != 0.0 ? (p.z - tw_DepthRange.x) / range : p.z;\n"
             "    gl_Position = vec4(ndc, z, 1.0) * w;\n"
             "    eye = vec4(0.0, 0.0, p.z, 1.0);\n"
             "    for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = 1.0;\n";
    } else {
        // Eye space is kept for fog and point scaling, world space for the clip planes. A mask of
        // 5 enables planes 0 and 2; the others get a constant 1.0, which clips nothing.
        s += "    vec4 position = tw_InPosition;\n"
             "    eye = tw_WorldView * position;\n"
             "    gl_Position = tw_Projection * eye;\n"
             "    vec4 world = tw_World * position;\n"
             "    for (int i = 0; i < 6; ++i)\n"
             "        gl_ClipDistance[i] = (tw_ClipMask & (1 << i)) != 0 ? dot(world, tw_ClipPlane[i]) : 1.0;\n";
    }
    // White leaves a modulated texture unchanged, and black specular adds nothing.
    s += std::string("    tw_Diffuse = ") + (key.hasDiffuse ? "tw_InDiffuse" : "vec4(1.0)") + ";\n";
    s += std::string("    tw_Specular = ") + (key.hasSpecular ? "tw_InSpecular" : "vec4(0.0)") + ";\n";
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        const StageKey& k = key.stages[stage];
        const std::string out = "tw_Tex" + std::to_string(stage);
        // The output is written even for an unused stage, because the fragment shader declares
        // both coordinates. With w at 1, a divide by w yields (0, 0).
        if (!FfpStageOn(k) || k.texCoordSize == 0 || key.pointSprite) {
            s += "    " + out + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
            continue;
        }
        // Missing components: y 0, z 1, w 1 (a 2D set transforms as (u, v, 1, 1)).
        const std::string in = "tw_InTex" + std::to_string(k.texCoordSet);
        std::string padded;
        switch (k.texCoordSize) {
            case 1: padded = "vec4(" + in + ".x, 0.0, 1.0, 1.0)"; break;
            case 2: padded = "vec4(" + in + ".xy, 1.0, 1.0)"; break;
            case 3: padded = "vec4(" + in + ".xyz, 1.0)"; break;
            default: padded = in; break;
        }
        // Only the presence of a transform matters here; its count chooses the divisor for
        // projected stages in FfpFragment.
        if (k.transformCount != 0) {
            s += "    " + out + " = tw_TexMatrix[" + std::to_string(stage) + "] * " + padded + ";\n";
        } else {
            s += "    " + out + " = " + padded + ";\n";
        }
    }
    // The factor is the share of the surface colour that remains: 1 means no fog, 0 means fog
    // colour only.
    switch (key.fog) {
        case FogMode::None: s += "    tw_FogFactor = 1.0;\n"; break;
        case FogMode::SpecularAlpha: s += "    tw_FogFactor = tw_Specular.a;\n"; break;
        default: {
            // Range fog uses the true distance from the eye, otherwise depth along the view axis;
            // abs makes the sign of that axis irrelevant.
            s += std::string("    float d = ") + (key.rangeFog ? "length(eye.xyz)" : "abs(eye.z)") + ";\n";
            if (key.fog == FogMode::Linear) {
                // With start 10 and end 50, a distance of 20 gives (50 - 20) / 40 = 0.75. Equal
                // start and end would divide by zero, so they mean no fog.
                s += "    float span = tw_Fog.y - tw_Fog.x;\n"
                     "    tw_FogFactor = clamp(span != 0.0 ? (tw_Fog.y - d) / span : 1.0, 0.0, 1.0);\n";
            } else if (key.fog == FogMode::Exp) {
                s += "    tw_FogFactor = clamp(exp(-tw_Fog.z * d), 0.0, 1.0);\n";
            } else {
                // Density 0.5 at distance 2 gives exp(-1), about 0.37.
                s += "    tw_FogFactor = clamp(exp(-(tw_Fog.z * d) * (tw_Fog.z * d)), 0.0, 1.0);\n";
            }
            break;
        }
    }
    if (key.points) {
        s += std::string("    float size = ") + (key.hasPointSize ? "tw_InPSize" : "tw_Point.x") + ";\n";
        if (key.pointScale) {
            // With factors 0, 0, 1, a distance of 10 makes q 100, so size 1 on a viewport 480 high
            // becomes 480 * 0.1 = 48 pixels. When q isn't positive the size stays unscaled.
            s += "    float de = length(eye.xyz);\n"
                 "    float q = tw_PointScale.x + tw_PointScale.y * de + tw_PointScale.z * de * de;\n"
                 "    size = q > 0.0 ? tw_Point.w * size * sqrt(1.0 / q) : size;\n";
        }
        // GLSL leaves clamp undefined when the minimum exceeds the maximum, so tw_Point.y must not
        // be above tw_Point.z. The outer max keeps points at least one pixel wide.
        s += "    gl_PointSize = max(clamp(size, tw_Point.y, tw_Point.z), 1.0);\n";
    }
    s += "}\n";
    return s;
}

std::string FfpFragment(const FixedFunctionKey& key) {
    std::string s = "#version 330 core\n";
    s += kFfpUniforms;
    s += "uniform int tw_AlphaFunc;\nuniform float tw_AlphaRef;\n";
    s += "uniform sampler2D tw_Texture0;\nuniform sampler2D tw_Texture1;\n";
    const char* flat = key.flat ? "flat " : "";
    s += std::string(flat) + "in vec4 tw_Diffuse;\n";
    s += std::string(flat) + "in vec4 tw_Specular;\n";
    s += "in vec4 tw_Tex0;\nin vec4 tw_Tex1;\nin float tw_FogFactor;\n";
    s += "out vec4 tw_FragColor;\n";
    s += "void main() {\n"
         "    vec4 diffuse = tw_Diffuse;\n"
         "    vec4 specular = tw_Specular;\n"
         "    vec4 current = diffuse;\n"
         "    vec4 temp = vec4(0.0);\n"
         "    vec4 tex;\n";
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        const StageKey& k = key.stages[stage];
        // The first stage that is off ends the chain, even if the next one is on. With stage 0
        // off, the diffuse colour goes straight on to specular and fog.
        if (!FfpStageOn(k)) break;
        const std::string n = std::to_string(stage);
        if (FfpReadsTexture(k) && k.textured) {
            std::string coords;
            if (key.pointSprite) {
                coords = "gl_PointCoord";
            } else if (k.projected) {
                // The divisor is the last component the transform produces: y for a count of 2, z
                // for 3, otherwise w.
                const char* w = k.transformCount == 2 ? "y" : k.transformCount == 3 ? "z" : "w";
                coords = "tw_Tex" + n + ".xy / tw_Tex" + n + "." + w;
            } else {
                coords = "tw_Tex" + n + ".xy";
            }
            // A depth texture carries its value in red alone, so it is spread over rgb with alpha
            // 1.
            if (k.depthTexture) {
                s += "    tex = vec4(vec3(texture(tw_Texture" + n + ", " + coords + ").r), 1.0);\n";
            } else {
                s += "    tex = texture(tw_Texture" + n + ", " + coords + ");\n";
            }
        } else {
            s += "    tex = vec4(1.0);\n";
        }
        // Colour and alpha go into separate variables, and current is replaced only after both, so
        // the alpha operation still sees the previous stage's result.
        const std::string colour = FfpOperation(k.colorOp, k.colorArg, stage);
        s += "    vec3 rgb" + n + " = (" + colour + ").rgb;\n";
        if (k.alphaOp == TOP_DISABLE || k.alphaOp == 0) {
            s += "    float a" + n + " = " + (stage == 0 ? "diffuse" : "current") + ".a;\n";
        } else {
            s += "    float a" + n + " = (" + FfpOperation(k.alphaOp, k.alphaArg, stage) + ").a;\n";
        }
        // Clamping per stage matters: 0.75 * 0.75 * 2.0 is 1.125, and the next stage must start
        // from 1.
        s += "    current = clamp(vec4(rgb" + n + ", a" + n + "), 0.0, 1.0);\n";
    }
    // Specular comes after the stages and before fog, so highlights fade into fog too. Neither
    // step touches alpha, so the test below sees the alpha of the last stage.
    if (key.specularAdd) s += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.fog != FogMode::None) s += "    current.rgb = mix(tw_FogColor.rgb, current.rgb, tw_FogFactor);\n";
    if (key.alphaTest) {
        // The function is a uniform, so changing it needs no new program; values outside 1..7 keep
        // the pixel. Equality allows half an 8-bit step, about 0.002, because interpolated alpha
        // rarely matches the reference exactly.
        s += "    float a = current.a;\n"
             "    bool keep = true;\n"
             "    if (tw_AlphaFunc == 1) keep = false;\n"
             "    else if (tw_AlphaFunc == 2) keep = a < tw_AlphaRef;\n"
             "    else if (tw_AlphaFunc == 3) keep = abs(a - tw_AlphaRef) < 0.5 / 255.0;\n"
             "    else if (tw_AlphaFunc == 4) keep = a <= tw_AlphaRef;\n"
             "    else if (tw_AlphaFunc == 5) keep = a > tw_AlphaRef;\n"
             "    else if (tw_AlphaFunc == 6) keep = abs(a - tw_AlphaRef) >= 0.5 / 255.0;\n"
             "    else if (tw_AlphaFunc == 7) keep = a >= tw_AlphaRef;\n"
             "    if (!keep) discard;\n";
    }
    s += "    tw_FragColor = current;\n}\n";
    return s;
}

}  // namespace

FixedFunctionSource GenerateProgram(const FixedFunctionKey& key) { return {FfpVertex(key), FfpFragment(key)}; }

}  // namespace Platform::Gfx::FixedFunction
