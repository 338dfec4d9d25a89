/*
 * Defines the numbers and plain structures with which callers describe formats, states and
 * resources to the graphics device. States are set as pairs of a number and a 32-bit value, so one
 * value means different things under different states: 1 is CULL_NONE, CMP_NEVER or BLEND_ZERO.
 * The k...Count constants bound the state numbers, gaps included. Format and Pool are the two real
 * enums, and the description structures carry them along with usage and type numbers.
 */
#pragma once
// Public values and plain structures of the Direct3D-9-shaped graphics
// device.  Numbers are the public values engine code passes and compares
// (render state 141 is COLORVERTEX, format 21 is A8R8G8B8, ...), so code that
// passes raw numbers keeps its meaning.  Names drop the API prefix:
// D3DRS_ZENABLE is RS_ZENABLE, D3DFMT_DXT1 is FMT_DXT1.
//
// Float-valued render and sampler states (FOGSTART, DEPTHBIAS, POINTSIZE,
// MIPMAPLODBIAS, ...) travel as the bits of the float: use FloatBits and
// BitsFloat.

#include <cstdint>
#include <cstring>

#include "Platform/Common/NativeWindow.h"
#include "Platform/Common/Result.h"

namespace Platform::Gfx {

using Platform::Result;

// An image or mesh file whose data cannot be read.
inline constexpr Result ERR_INVALIDDATA = static_cast<Result>(0x88760B59u);

// The first character lands in the lowest byte, so "DXT1" becomes 0x31545844 and reads in order in
// little-endian memory. The casts through uint8_t stop a negative char from spreading its sign bit
// over the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Copies the bit pattern instead of converting the value: 1.0f gives 0x3F800000, where a cast
// would give 1. memcpy avoids the undefined behaviour of reading a float through an integer
// pointer.
inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Inverse of FloatBits: 0x3F800000 gives back 1.0f.
inline float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

// ---------------------------------------------------------------- formats
enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    // Names list channels from the highest bit down, so on a little-endian machine the bytes in
    // memory are B, G, R, A.
    FMT_A8R8G8B8 = 21,
    // X marks bits that are present but carry no data, so the pixel keeps its size of 32 bits.
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_X4R4G4B4 = 30,
    // Red is in the lowest byte here, giving R, G, B, A in memory; copying to or from A8R8G8B8
    // needs red and blue swapped.
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_P8 = 41,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_D16_LOCKABLE = 70,
    FMT_D32 = 71,
    FMT_D15S1 = 73,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D16 = 80,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
    FMT_R32F = 114,
    // DXT1 stores a 4x4 block in 8 bytes and DXT2 to DXT5 use 16, so size calculations must tell
    // them apart.
    FMT_DXT1 = FourCC('D', 'X', 'T', '1'),
    // DXT2 and DXT4 have the block layouts of DXT3 and DXT5, but their colours are premultiplied
    // by alpha.
    FMT_DXT2 = FourCC('D', 'X', 'T', '2'),
    FMT_DXT3 = FourCC('D', 'X', 'T', '3'),
    FMT_DXT4 = FourCC('D', 'X', 'T', '4'),
    FMT_DXT5 = FourCC('D', 'X', 'T', '5'),
    FMT_DF16 = FourCC('D', 'F', '1', '6'),  // depth texture read as a colour (one vendor's shadow path)
    FMT_DF24 = FourCC('D', 'F', '2', '4'),
    FMT_NULL = FourCC('N', 'U', 'L', 'L'),  // render target without colour storage
    FMT_INST = FourCC('I', 'N', 'S', 'T'),  // instancing switch of older cards (a POINTSIZE value)
    // Cannot collide with a code made from ASCII characters, whose bytes are all below 0x80.
    FMT_FROM_FILE = 0xFFFFFFFDu,            // texture loaders: take the file's format
};

// In Direct3D 9, default-pool resources must be released before a device reset, managed ones are
// restored from a system copy, and scratch ones cannot be used for drawing.
enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };

// Usage bits.
inline constexpr uint32_t USAGE_RENDERTARGET = 0x1;
inline constexpr uint32_t USAGE_DEPTHSTENCIL = 0x2;
inline constexpr uint32_t USAGE_WRITEONLY = 0x8;
inline constexpr uint32_t USAGE_SOFTWAREPROCESSING = 0x10;
inline constexpr uint32_t USAGE_DONOTCLIP = 0x20;
inline constexpr uint32_t USAGE_POINTS = 0x40;
inline constexpr uint32_t USAGE_DYNAMIC = 0x200;
inline constexpr uint32_t USAGE_AUTOGENMIPMAP = 0x400;

// Lock flags.
inline constexpr uint32_t LOCK_READONLY = 0x10;
inline constexpr uint32_t LOCK_NOSYSLOCK = 0x800;
// A promise not to touch data that earlier draws may still read, which lets the lock return
// without waiting.
inline constexpr uint32_t LOCK_NOOVERWRITE = 0x1000;
// Gives up the old contents, so the whole range in use has to be written again.
inline constexpr uint32_t LOCK_DISCARD = 0x2000;
inline constexpr uint32_t LOCK_DONOTWAIT = 0x4000;
inline constexpr uint32_t LOCK_NO_DIRTY_UPDATE = 0x8000;

// Resource types.
inline constexpr uint32_t RTYPE_SURFACE = 1;
inline constexpr uint32_t RTYPE_VOLUME = 2;
inline constexpr uint32_t RTYPE_TEXTURE = 3;
inline constexpr uint32_t RTYPE_VOLUMETEXTURE = 4;
inline constexpr uint32_t RTYPE_CUBETEXTURE = 5;
inline constexpr uint32_t RTYPE_VERTEXBUFFER = 6;
inline constexpr uint32_t RTYPE_INDEXBUFFER = 7;

// Primitive types.
inline constexpr uint32_t PT_POINTLIST = 1;
// For n primitives, a line list takes 2n vertices and a line strip n + 1; a triangle list takes
// 3n, a strip or fan n + 2. Ten triangles need 30 or 12.
inline constexpr uint32_t PT_LINELIST = 2;
inline constexpr uint32_t PT_LINESTRIP = 3;
inline constexpr uint32_t PT_TRIANGLELIST = 4;
inline constexpr uint32_t PT_TRIANGLESTRIP = 5;
inline constexpr uint32_t PT_TRIANGLEFAN = 6;

// Transform slots.
inline constexpr uint32_t TS_VIEW = 2;
inline constexpr uint32_t TS_PROJECTION = 3;
inline constexpr uint32_t TS_TEXTURE0 = 16;  // .. TS_TEXTURE0 + 7
inline constexpr uint32_t TS_WORLD = 256;    // .. TS_WORLD + 3 (world matrices 1-3)

// Clear flags.
inline constexpr uint32_t CLEAR_TARGET = 0x1;
inline constexpr uint32_t CLEAR_ZBUFFER = 0x2;
inline constexpr uint32_t CLEAR_STENCIL = 0x4;

// Queries.
inline constexpr uint32_t QUERYTYPE_VCACHE = 4;
inline constexpr uint32_t QUERYTYPE_RESOURCEMANAGER = 5;
inline constexpr uint32_t QUERYTYPE_VERTEXSTATS = 6;
// An event query is only ended, while an occlusion query counts between ISSUE_BEGIN and ISSUE_END.
inline constexpr uint32_t QUERYTYPE_EVENT = 8;
inline constexpr uint32_t QUERYTYPE_OCCLUSION = 9;
inline constexpr uint32_t ISSUE_END = 0x1;
inline constexpr uint32_t ISSUE_BEGIN = 0x2;
inline constexpr uint32_t GETDATA_FLUSH = 0x1;

// Stream frequencies (SetStreamSourceFreq).
inline constexpr uint32_t STREAMSOURCE_INDEXEDDATA = 1u << 30;
// Bit 31, hence the unsigned literal. The low bits carry a count: INDEXEDDATA | 100 draws 100
// instances, and INSTANCEDATA | 1 moves this stream on by one element per instance.
inline constexpr uint32_t STREAMSOURCE_INSTANCEDATA = 2u << 30;

// Multisampling.
inline constexpr uint32_t MULTISAMPLE_NONE = 0;
inline constexpr uint32_t MULTISAMPLE_NONMASKABLE = 1;

// SetGammaRamp flags.
inline constexpr uint32_t SGR_NO_CALIBRATION = 0;
inline constexpr uint32_t SGR_CALIBRATE = 1;

// ---------------------------------------------------------- render states
inline constexpr uint32_t RS_ZENABLE = 7;
inline constexpr uint32_t RS_FILLMODE = 8;
inline constexpr uint32_t RS_SHADEMODE = 9;
inline constexpr uint32_t RS_ZWRITEENABLE = 14;
inline constexpr uint32_t RS_ALPHATESTENABLE = 15;
inline constexpr uint32_t RS_LASTPIXEL = 16;
inline constexpr uint32_t RS_SRCBLEND = 19;
inline constexpr uint32_t RS_DESTBLEND = 20;
inline constexpr uint32_t RS_CULLMODE = 22;
inline constexpr uint32_t RS_ZFUNC = 23;
inline constexpr uint32_t RS_ALPHAREF = 24;
inline constexpr uint32_t RS_ALPHAFUNC = 25;
inline constexpr uint32_t RS_DITHERENABLE = 26;
inline constexpr uint32_t RS_ALPHABLENDENABLE = 27;
inline constexpr uint32_t RS_FOGENABLE = 28;
inline constexpr uint32_t RS_SPECULARENABLE = 29;
inline constexpr uint32_t RS_FOGCOLOR = 34;
inline constexpr uint32_t RS_FOGTABLEMODE = 35;
// Start and end serve linear fog; the two exponential modes use the density instead.
inline constexpr uint32_t RS_FOGSTART = 36;    // float
inline constexpr uint32_t RS_FOGEND = 37;      // float
inline constexpr uint32_t RS_FOGDENSITY = 38;  // float
inline constexpr uint32_t RS_RANGEFOGENABLE = 48;
inline constexpr uint32_t RS_STENCILENABLE = 52;
inline constexpr uint32_t RS_STENCILFAIL = 53;
inline constexpr uint32_t RS_STENCILZFAIL = 54;
inline constexpr uint32_t RS_STENCILPASS = 55;
inline constexpr uint32_t RS_STENCILFUNC = 56;
inline constexpr uint32_t RS_STENCILREF = 57;
// Applied to both sides of the test: (ref & mask) is compared with (stored & mask). Writes are
// limited by the separate write mask.
inline constexpr uint32_t RS_STENCILMASK = 58;
inline constexpr uint32_t RS_STENCILWRITEMASK = 59;
inline constexpr uint32_t RS_TEXTUREFACTOR = 60;
inline constexpr uint32_t RS_WRAP0 = 128;  // .. RS_WRAP0 + 7
inline constexpr uint32_t RS_CLIPPING = 136;
inline constexpr uint32_t RS_LIGHTING = 137;
inline constexpr uint32_t RS_AMBIENT = 139;
inline constexpr uint32_t RS_FOGVERTEXMODE = 140;
inline constexpr uint32_t RS_COLORVERTEX = 141;
inline constexpr uint32_t RS_LOCALVIEWER = 142;
inline constexpr uint32_t RS_NORMALIZENORMALS = 143;
inline constexpr uint32_t RS_DIFFUSEMATERIALSOURCE = 145;
inline constexpr uint32_t RS_SPECULARMATERIALSOURCE = 146;
inline constexpr uint32_t RS_AMBIENTMATERIALSOURCE = 147;
inline constexpr uint32_t RS_EMISSIVEMATERIALSOURCE = 148;
inline constexpr uint32_t RS_VERTEXBLEND = 151;
inline constexpr uint32_t RS_CLIPPLANEENABLE = 152;
inline constexpr uint32_t RS_POINTSIZE = 154;      // float (or FMT_INST)
inline constexpr uint32_t RS_POINTSIZE_MIN = 155;  // float
inline constexpr uint32_t RS_POINTSPRITEENABLE = 156;
inline constexpr uint32_t RS_POINTSCALEENABLE = 157;
inline constexpr uint32_t RS_POINTSCALE_A = 158;  // float
inline constexpr uint32_t RS_POINTSCALE_B = 159;  // float
inline constexpr uint32_t RS_POINTSCALE_C = 160;  // float
inline constexpr uint32_t RS_MULTISAMPLEANTIALIAS = 161;
inline constexpr uint32_t RS_MULTISAMPLEMASK = 162;
inline constexpr uint32_t RS_PATCHEDGESTYLE = 163;
inline constexpr uint32_t RS_DEBUGMONITORTOKEN = 165;
inline constexpr uint32_t RS_POINTSIZE_MAX = 166;  // float
inline constexpr uint32_t RS_INDEXEDVERTEXBLENDENABLE = 167;
// Covers render target 0; targets 1 to 3 have their own states at 190 to 192.
inline constexpr uint32_t RS_COLORWRITEENABLE = 168;
inline constexpr uint32_t RS_TWEENFACTOR = 170;  // float
inline constexpr uint32_t RS_BLENDOP = 171;
inline constexpr uint32_t RS_POSITIONDEGREE = 172;
inline constexpr uint32_t RS_NORMALDEGREE = 173;
inline constexpr uint32_t RS_SCISSORTESTENABLE = 174;
inline constexpr uint32_t RS_SLOPESCALEDEPTHBIAS = 175;  // float
inline constexpr uint32_t RS_ANTIALIASEDLINEENABLE = 176;
inline constexpr uint32_t RS_MINTESSELLATIONLEVEL = 178;  // float
inline constexpr uint32_t RS_MAXTESSELLATIONLEVEL = 179;  // float
inline constexpr uint32_t RS_ADAPTIVETESS_X = 180;        // float, .. _W 183
inline constexpr uint32_t RS_ENABLEADAPTIVETESSELLATION = 184;
// The CCW states below take effect only while this is on; otherwise both windings use the ordinary
// stencil states.
inline constexpr uint32_t RS_TWOSIDEDSTENCILMODE = 185;
inline constexpr uint32_t RS_CCW_STENCILFAIL = 186;
inline constexpr uint32_t RS_CCW_STENCILZFAIL = 187;
inline constexpr uint32_t RS_CCW_STENCILPASS = 188;
inline constexpr uint32_t RS_CCW_STENCILFUNC = 189;
inline constexpr uint32_t RS_COLORWRITEENABLE1 = 190;
inline constexpr uint32_t RS_COLORWRITEENABLE2 = 191;
inline constexpr uint32_t RS_COLORWRITEENABLE3 = 192;
inline constexpr uint32_t RS_BLENDFACTOR = 193;
inline constexpr uint32_t RS_SRGBWRITEENABLE = 194;
// Must pass through FloatBits: converting 0.0001f to an integer would give 0 and lose the bias.
inline constexpr uint32_t RS_DEPTHBIAS = 195;  // float
// Does not continue RS_WRAP0, since 128 + 8 is RS_CLIPPING. Set n from 8 up is RS_WRAP8 + (n - 8),
// so set 9 is 199.
inline constexpr uint32_t RS_WRAP8 = 198;      // .. RS_WRAP8 + 7
inline constexpr uint32_t RS_SEPARATEALPHABLENDENABLE = 206;
inline constexpr uint32_t RS_SRCBLENDALPHA = 207;
inline constexpr uint32_t RS_DESTBLENDALPHA = 208;
inline constexpr uint32_t RS_BLENDOPALPHA = 209;
// One past the highest number, so an array of this size can be indexed by state directly, with
// unused entries in the gaps.
inline constexpr uint32_t kRenderStateCount = 210;  // numbers 0 .. 209

// Values of render states.
inline constexpr uint32_t ZB_FALSE = 0, ZB_TRUE = 1, ZB_USEW = 2;
inline constexpr uint32_t FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3;
inline constexpr uint32_t SHADE_FLAT = 1, SHADE_GOURAUD = 2, SHADE_PHONG = 3;
// Names the winding that is removed, not the one that is kept.
inline constexpr uint32_t CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3;
// The new value stands on the left: CMP_LESS passes when the incoming depth is less than the
// stored one.
inline constexpr uint32_t CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4, CMP_GREATER = 5,
                          CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8;
// Factors scale source and destination before BLENDOP joins them. SRCALPHA with INVSRCALPHA at
// alpha 0.25 gives 0.25 of the source plus 0.75 of the destination.
inline constexpr uint32_t BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
                          BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8,
                          BLEND_DESTCOLOR = 9, BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11,
                          BLEND_BOTHSRCALPHA = 12, BLEND_BOTHINVSRCALPHA = 13, BLEND_BLENDFACTOR = 14,
                          BLEND_INVBLENDFACTOR = 15;
// SUBTRACT is source minus destination and REVSUBTRACT the reverse. MIN and MAX ignore the blend
// factors.
inline constexpr uint32_t BLENDOP_ADD = 1, BLENDOP_SUBTRACT = 2, BLENDOP_REVSUBTRACT = 3, BLENDOP_MIN = 4,
                          BLENDOP_MAX = 5;
// Linear fog keeps (end - d) / (end - start) of the object's colour: start 10, end 50 and distance
// 20 keep 0.75.
inline constexpr uint32_t FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3;
// The SAT forms stop at the limits, while INCR and DECR wrap: with 8 stencil bits, 255 goes to 0
// under INCR.
inline constexpr uint32_t STENCILOP_KEEP = 1, STENCILOP_ZERO = 2, STENCILOP_REPLACE = 3, STENCILOP_INCRSAT = 4,
                          STENCILOP_DECRSAT = 5, STENCILOP_INVERT = 6, STENCILOP_INCR = 7, STENCILOP_DECR = 8;
inline constexpr uint32_t MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2;
inline constexpr uint32_t COLORWRITEENABLE_RED = 0x1, COLORWRITEENABLE_GREEN = 0x2, COLORWRITEENABLE_BLUE = 0x4,
                          COLORWRITEENABLE_ALPHA = 0x8;
inline constexpr uint32_t CLIPPLANE0 = 0x1;  // CLIPPLANEENABLE bit of plane n: CLIPPLANE0 << n

// --------------------------------------------------------- sampler states
inline constexpr uint32_t SAMP_ADDRESSU = 1;
inline constexpr uint32_t SAMP_ADDRESSV = 2;
inline constexpr uint32_t SAMP_ADDRESSW = 3;
inline constexpr uint32_t SAMP_BORDERCOLOR = 4;
inline constexpr uint32_t SAMP_MAGFILTER = 5;
inline constexpr uint32_t SAMP_MINFILTER = 6;
inline constexpr uint32_t SAMP_MIPFILTER = 7;
inline constexpr uint32_t SAMP_MIPMAPLODBIAS = 8;  // float (or FourCC GET4)
// Index of the most detailed level allowed, so 2 skips levels 0 and 1.
inline constexpr uint32_t SAMP_MAXMIPLEVEL = 9;
inline constexpr uint32_t SAMP_MAXANISOTROPY = 10;
inline constexpr uint32_t SAMP_SRGBTEXTURE = 11;
inline constexpr uint32_t SAMP_ELEMENTINDEX = 12;
inline constexpr uint32_t SAMP_DMAPOFFSET = 13;
inline constexpr uint32_t kSamplerStateCount = 14;  // types 0 .. 13
// Samplers: 0 .. 15 for pixel programs, then the displacement-map sampler
// and the four vertex-texture samplers.
inline constexpr uint32_t DMAPSAMPLER = 256;
inline constexpr uint32_t VERTEXTEXTURESAMPLER0 = 257;  // .. + 3
// Sampler numbers 256 to 260 are beyond this count and must be mapped before indexing a table of
// this size; subtracting 240 gives slots 16 to 20.
inline constexpr uint32_t kSamplerCount = 21;           // 16 + 1 + 4 slots

// NONE as the mip filter turns mipmapping off.
inline constexpr uint32_t TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2, TEXF_ANISOTROPIC = 3;
inline constexpr uint32_t TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3, TADDRESS_BORDER = 4,
                          TADDRESS_MIRRORONCE = 5;
inline constexpr uint32_t FOURCC_GET4 = FourCC('G', 'E', 'T', '4');  // MIPMAPLODBIAS value switching on Fetch4

// --------------------------------------------------- texture stage states
inline constexpr uint32_t TSS_COLOROP = 1;
inline constexpr uint32_t TSS_COLORARG1 = 2;
inline constexpr uint32_t TSS_COLORARG2 = 3;
inline constexpr uint32_t TSS_ALPHAOP = 4;
inline constexpr uint32_t TSS_ALPHAARG1 = 5;
inline constexpr uint32_t TSS_ALPHAARG2 = 6;
inline constexpr uint32_t TSS_BUMPENVMAT00 = 7;  // float, .. TSS_BUMPENVMAT11 10
inline constexpr uint32_t TSS_BUMPENVMAT01 = 8;
inline constexpr uint32_t TSS_BUMPENVMAT10 = 9;
inline constexpr uint32_t TSS_BUMPENVMAT11 = 10;
// The low 16 bits choose the coordinate set and the high bits a TSS_TCI mode, so the two are
// combined with a bitwise or.
inline constexpr uint32_t TSS_TEXCOORDINDEX = 11;
inline constexpr uint32_t TSS_BUMPENVLSCALE = 22;   // float
inline constexpr uint32_t TSS_BUMPENVLOFFSET = 23;  // float
inline constexpr uint32_t TSS_TEXTURETRANSFORMFLAGS = 24;
inline constexpr uint32_t TSS_COLORARG0 = 26;
inline constexpr uint32_t TSS_ALPHAARG0 = 27;
inline constexpr uint32_t TSS_RESULTARG = 28;
inline constexpr uint32_t TSS_CONSTANT = 32;
inline constexpr uint32_t kStageStateCount = 33;  // types 0 .. 32
inline constexpr uint32_t kStageCount = 8;

// The first stage whose colour operation is DISABLE ends the chain. MULTIPLYADD and LERP also read
// ARG0. ADDSIGNED subtracts 0.5 from the sum, so 0.75 and 0.5 give 0.75.
inline constexpr uint32_t TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4,
                          TOP_MODULATE2X = 5, TOP_MODULATE4X = 6, TOP_ADD = 7, TOP_ADDSIGNED = 8,
                          TOP_ADDSIGNED2X = 9, TOP_SUBTRACT = 10, TOP_ADDSMOOTH = 11,
                          TOP_BLENDDIFFUSEALPHA = 12, TOP_BLENDTEXTUREALPHA = 13, TOP_BLENDFACTORALPHA = 14,
                          TOP_BLENDTEXTUREALPHAPM = 15, TOP_BLENDCURRENTALPHA = 16, TOP_PREMODULATE = 17,
                          TOP_DOTPRODUCT3 = 24, TOP_MULTIPLYADD = 25, TOP_LERP = 26;
// The last two are modifiers added to a source: 0x12 is one minus the texture, and 0x22 is the
// texture's alpha copied to every channel.
inline constexpr uint32_t TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4,
                          TA_TEMP = 5, TA_CONSTANT = 6, TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20;
// PROJECTED is combined with a count and divides by the last counted coordinate: COUNT3 |
// PROJECTED is 259 and divides by the third.
inline constexpr uint32_t TTFF_DISABLE = 0, TTFF_COUNT1 = 1, TTFF_COUNT2 = 2, TTFF_COUNT3 = 3, TTFF_COUNT4 = 4,
                          TTFF_PROJECTED = 256;
inline constexpr uint32_t TSS_TCI_PASSTHRU = 0, TSS_TCI_CAMERASPACENORMAL = 0x10000,
                          TSS_TCI_CAMERASPACEPOSITION = 0x20000, TSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;

// Shader-model version words.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
// Model 3.0 gives 0xFFFF0300, against 0xFFFE0300 for vertex shaders. Minor must stay below 256 or
// it spills into major. Versions compare in order only within one shader kind.
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

// ------------------------------------------------------------- structures
struct Rect {
    // Right and bottom are exclusive, so width is right - left: {10, 20, 110, 70} covers 100 x 50
    // pixels.
    int32_t left, top, right, bottom;
};

struct Viewport {
    uint32_t X, Y, Width, Height;
    // Depth 0 to 1 after projection is mapped onto this range.
    float MinZ, MaxZ;
};

struct LockedRect {
    // May exceed the bytes the row needs, so step rows by Pitch and never by width. A DXT1 row 256
    // pixels wide holds 64 blocks, at least 512 bytes.
    int32_t Pitch;  // bytes from one row (of 4x4 blocks for DXT) to the next
    void* Bits;
};

struct SurfaceDesc {
    // The qualified type is needed because the member takes the same name as its type inside the
    // structure.
    Gfx::Format Format;
    uint32_t Type;  // RTYPE_SURFACE or RTYPE_TEXTURE
    uint32_t Usage;
    Gfx::Pool Pool;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t Width;
    uint32_t Height;
};

struct VertexBufferDesc {
    Gfx::Format Format;  // FMT_UNKNOWN (vertex data)
    uint32_t Type;  // RTYPE_VERTEXBUFFER
    uint32_t Usage;
    Gfx::Pool Pool;
    uint32_t Size;
    uint32_t FVF;
};

struct IndexBufferDesc {
    Gfx::Format Format;  // FMT_INDEX16 or FMT_INDEX32
    uint32_t Type;  // RTYPE_INDEXBUFFER
    uint32_t Usage;
    Gfx::Pool Pool;
    // In bytes, not indices: 600 bytes hold 300 16-bit or 150 32-bit indices.
    uint32_t Size;
};

struct PresentParameters {
    uint32_t BackBufferWidth = 0;  // 0: the window's size
    uint32_t BackBufferHeight = 0;
    Format BackBufferFormat = FMT_X8R8G8B8;
    uint32_t BackBufferCount = 1;
    uint32_t MultiSampleType = MULTISAMPLE_NONE;
    uint32_t MultiSampleQuality = 0;
    // After a present the back buffer's contents are undefined, so each frame must be drawn in
    // full. Direct3D 9 allows multisampling only with this effect.
    uint32_t SwapEffect = 1;  // discard
    NativeWindow DeviceWindow = nullptr;
    bool Windowed = true;
    bool EnableAutoDepthStencil = true;
    // Matters only while EnableAutoDepthStencil is true.
    Format AutoDepthStencilFormat = FMT_D24S8;
    uint32_t Flags = 0;
    // Direct3D 9 requires 0 here in windowed mode.
    uint32_t FullScreenRefreshRateInHz = 0;
    uint32_t PresentationInterval = 0;
};

}  // namespace Platform::Gfx
