// The "Display" script functions of the display object, the frame and the
// table itself.  Each does nothing (and returns nothing) while no display
// exists, unless a result is due.

#include <cmath>
#include <filesystem>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/FrameServices.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/Synchronizer.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwRwExt/Effects/Effects.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

EScr::CLuaState* State(lua_State* L) { return EScr::CLuaState::From(L); }

// From the frame of the entity's display object to the main camera's
// frame; 0 when a link (display object, model, frame, camera) is missing.
int GetDistanceToCamera(lua_State* L) {
    // Without a display the script gets no result at all, which Lua reads as nil. Once a display
    // exists, a missing link further down still pushes 0.
    if (GetDisplay() == nullptr) return 0;
    double distance = 0.0;
    const double id = State(L)->ToNumber(1);
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    const CGlobalsBaseEx* base = GetGlobalsBase();
    const CCameraEx* camera = base != nullptr ? base->MainCamera.get() : nullptr;
    Kit::Camera* kit = camera != nullptr ? camera->GetKitCamera() : nullptr;
    // The range is tested before the cast below, because converting a NaN or an out-of-range
    // double to uint32_t is undefined. 4294967295 is the largest id that fits. A fraction passes
    // and is cut off, so 7.9 asks for entity 7.
    if (std::isfinite(id) && id >= 0.0 && id <= 4294967295.0 && logic != nullptr && logic->VisibleEntities != nullptr &&
        kit != nullptr && kit->GetFrame() != nullptr) {
        // An object that is not a CEntity, or no object at all, leaves the cast null and the
        // distance at 0.
        const auto* entity =
            dynamic_cast<const CEntity*>(logic->VisibleEntities->GetDisplayEntity(static_cast<uint32_t>(id)));
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (entity != nullptr && entity->GetClumpPosition(x, y, z)) {
            // Both positions have to be in world space for the difference to mean anything. The
            // squares are summed in double: differences of 3, 4 and 12 give the root of 169, which
            // is 13.
            const Kit::Matrix* eye = kit->GetFrame()->GetLTM();
            const double dx = x - eye->pos.x, dy = y - eye->pos.y, dz = z - eye->pos.z;
            distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    State(L)->PushNumber(distance);
    return 1;
}

int LoadAllModels(lua_State*) {
    CGlobalsBaseEx* globals = GetGlobalsBase();
    if (GetDisplay() == nullptr || globals == nullptr || globals->ResourceManager == nullptr) return 0;
    const SResourceManagerInit* init = globals->GetOptions().Resources;
    // The resource inputs are an optional pointer of the display options, so they are checked
    // apart from the manager itself.
    if (init == nullptr || init->ModelIDs == nullptr) return 0;
    // Id 0 is skipped and the count itself is excluded: with a count of 5 the models 1, 2, 3 and 4
    // are loaded. The count is asked for again on each round.
    for (uint32_t id = 1; id < init->ModelIDs->GetNumberOfIDs(); ++id) globals->ResourceManager->LoadModel(id);
    return 0;
}

int ReloadAllTerrainTextures(lua_State*) {
    if (CDisplay* display = GetDisplay()) display->GetDisplayBase().ReloadTerrainTextures();
    return 0;
}

int ReloadEffect(lua_State* L) {
    CDisplay* display = GetDisplay();
    // The display and its effect manager are both checked first, so the name is read from the
    // script only when there is something to reload.
    if (display != nullptr && display->GetEffects() != nullptr) display->GetEffects()->ReloadEffect(State(L)->ToString(1));
    return 0;
}

int ReloadAllEffects(lua_State*) {
    CDisplay* display = GetDisplay();
    if (display != nullptr && display->GetEffects() != nullptr) display->GetEffects()->ReloadAllEffects();
    return 0;
}

int ShadowsSetMethod(lua_State* L) {
    CGlobalsBaseEx* globals = GetGlobalsBase();
    if (GetDisplay() == nullptr || globals == nullptr || globals->RenderSettings == nullptr) return 0;
    // The argument is passed on as a number, not reduced to true or false here; the render
    // settings decide what it does to the shadow flag.
    globals->RenderSettings->ApplyScriptFlagValue(RenderFlagShadows, State(L)->ToInteger(1));
    return 0;
}

int DbgDumpLoopCounters(lua_State*) {
    CDisplay* display = GetDisplay();
    if (display != nullptr && display->GetDisplayLogic() != nullptr) display->GetDisplayLogic()->DumpLoopCounters();
    return 0;
}

int SaveScreenshot(lua_State* L) {
    // The script gets no result, so it cannot tell from the call whether a picture was written.
    if (CDisplay* display = GetDisplay()) display->SaveScreenshot(State(L)->ToInteger(1), State(L)->ToString(2));
    return 0;
}

// The name differs from the script's name on purpose of lookup: a wrapper called DbgSetDepthBias32
// in this unnamed namespace would hide the function it has to call. The bias is set whether or not
// a display exists.
int DbgSetDepthBias32Script(lua_State* L) {
    DbgSetDepthBias32(State(L)->ToFloat(1), State(L)->ToFloat(2));
    return 0;
}

int GetFramesRendered(lua_State* L) {
    CDisplay* display = GetDisplay();
    // A result is due here, so a missing display gives the number 0 and not nil.
    State(L)->PushInteger(display != nullptr ? static_cast<int32_t>(display->GetFramesRendered()) : 0);
    return 1;
}

int ToggleScriptConsole(lua_State*) {
    CGlobalsBaseEx* globals = GetGlobalsBase();
    if (globals != nullptr && globals->GUIManager != nullptr) globals->GUIManager->ToggleScriptConsole();
    return 0;
}

int SetCameraLookAtEntity(lua_State* L) {
    CGlobalsBaseEx* globals = GetGlobalsBase();
    if (globals != nullptr && globals->MainCamera != nullptr) {
        // Only the id is stored; the entity is not looked up here, so an unknown id is not noticed
        // at this point. The cast wraps negative numbers: -1 becomes 4294967295.
        globals->MainCamera->m_LookAtEntity = static_cast<uint32_t>(State(L)->ToInteger(1));
    }
    return 0;
}

int CreateFresnelTexture(lua_State* L) {
    // The success flag is dropped, so a refused name shows up in the log and not in the script.
    WriteFresnelTexture(State(L)->ToString(1));
    return 0;
}

int SynchronizerSetNumberOfFrames(lua_State* L) {
    CGlobalsBaseEx* globals = GetGlobalsBase();
    const int32_t frames = State(L)->ToInteger(1);
    if (GetDisplay() != nullptr && globals != nullptr && globals->Synchronizer != nullptr) {
        // The setter receives the frame count itself, not a yes or no.
        globals->Synchronizer->SetSynchronizerEnabled(frames);
    }
    return 0;
}

// The effect option of the name switched on (above 0), off (0) or over (below 0).
int SetEffectOption(lua_State* L) {
    // The ED:: is needed. Without it the name would find this wrapper, which takes a lua_State,
    // and the call would not compile.
    if (GetDisplay() != nullptr) ED::SetEffectOption(State(L)->ToString(1), State(L)->ToInteger(2));
    return 0;
}

// The length of a facial animation of an entity type's group, -1 when unknown.
int GetFaceFxDuration(lua_State* L) {
    // The missing display shares the -1 of an unknown animation, so a script has one negative
    // value to test for and never has to handle nil.
    const float duration = GetDisplay() != nullptr
                               ? ED::GetFaceFxDuration(State(L)->ToInteger(1), State(L)->ToString(2), State(L)->ToString(3))
                               : -1.0f;
    State(L)->PushNumber(duration);
    return 1;
}

// The shared boolean of the effect pool set (above 0), cleared (0) or
// toggled (below 0).
int ModifySharedBoolEffectParameterByName(lua_State* L) {
    const CGlobalsBaseEx* globals = GetGlobalsBase();
    // The effect manager comes from the globals here, while the reload functions ask the display
    // object for it. The pointer stays null without a display, which leaves one test for the line
    // below.
    TwRw::IEffects* effects = GetDisplay() != nullptr && globals != nullptr ? globals->Effects : nullptr;
    if (effects != nullptr) effects->SetSharedBool(State(L)->ToString(1), State(L)->ToInteger(2));
    return 0;
}

// The ground's height at (x, y) (clamped into the map); 0 without a
// landscape.
int GetTerrainHeight(lua_State* L) {
    const CGlobalsLogicEx* logic = GetDisplay() != nullptr ? GetGlobalsLogic() : nullptr;
    const float x = State(L)->ToFloat(1), y = State(L)->ToFloat(2);
    float height = 0.0f;
    // NaN and infinite coordinates are turned away before the landscape sees them, since clamping
    // by comparison can let a NaN through. They give height 0, as a missing landscape does.
    if (logic != nullptr && logic->Landscape != nullptr && std::isfinite(x) && std::isfinite(y)) {
        height = logic->Landscape->GetTerrainHeight(x, y);
    }
    State(L)->PushNumber(height);
    return 1;
}

// Every settler shown with its LOD model, or again with its own, from its
// next update on.
int DbgToggleForceLod(lua_State*) {
    ToggleForceLod();
    return 0;
}

// Keeps names callable that have nothing to do here. If they were not registered, a script calling
// one would stop with Lua's error for calling a nil value.
int NoEffect(lua_State*) { return 0; }

}  // namespace

// Writes a strip of 256 by 1 texels into the output folder, with the values taken from
// FresnelTexel. False comes back for a refused name, an unset folder, a failed allocation or a
// failed write.
bool WriteFresnelTexture(const char* fileName) {
    const std::string folder = GetDisplayOutputFolder();
    // The name is tested before it is joined to the folder, because the path operator / drops its
    // left side when the right side is absolute. An empty folder means that nothing may be
    // written, and it is logged with the same message.
    if (!IsPlainFileName(fileName) || folder.empty()) {
        Tw::LogPrintf("Error: refused the Fresnel texture file name \"%s\"\n", fileName != nullptr ? fileName : "");
        return false;
    }
    Platform::Kit::Image* image = Platform::Kit::Image::Create(256, 1, 32);
    if (image == nullptr) return false;
    bool written = false;
    if (image->AllocatePixels() != nullptr) {
        uint8_t* pixels = image->GetPixels();
        for (int i = 0; i < 256; ++i) {
            const uint8_t value = FresnelTexel(i);
            // Four equal bytes per texel, alpha included, so the order of the channels does not
            // matter. Texel 10 fills bytes 40 to 43. With a single row no row stride has to be
            // added.
            for (int channel = 0; channel < 4; ++channel) pixels[i * 4 + channel] = value;
        }
        const std::string path = (std::filesystem::path(folder) / fileName).string();
        written = image->Write(path.c_str()) != nullptr;
    }
    // Reached with or without pixels and whether or not the write worked, so the image is released
    // on each path after its creation.
    Platform::Kit::Image::Destroy(image);
    return written;
}

// The order of these lines does not matter, since RegisterDisplayScriptTable sorts the nodes by
// its own list. A new function needs a line here and its name in that list; without the latter it
// is registered behind the listed ones.
ED_DISPLAY_SCRIPT_FUNCTION("GetDistanceToCamera", GetDistanceToCamera);
ED_DISPLAY_SCRIPT_FUNCTION("LoadAllModels", LoadAllModels);
ED_DISPLAY_SCRIPT_FUNCTION("ReloadAllTerrainTextures", ReloadAllTerrainTextures);
ED_DISPLAY_SCRIPT_FUNCTION("ReloadEffect", ReloadEffect);
ED_DISPLAY_SCRIPT_FUNCTION("ReloadAllEffects", ReloadAllEffects);
ED_DISPLAY_SCRIPT_FUNCTION("ShadowsSetMethod", ShadowsSetMethod);
ED_DISPLAY_SCRIPT_FUNCTION("DbgDumpLoopCounters", DbgDumpLoopCounters);
ED_DISPLAY_SCRIPT_FUNCTION("SaveScreenshot", SaveScreenshot);
ED_DISPLAY_SCRIPT_FUNCTION("DbgSetDepthBias32", DbgSetDepthBias32Script);
ED_DISPLAY_SCRIPT_FUNCTION("GetFramesRendered", GetFramesRendered);
ED_DISPLAY_SCRIPT_FUNCTION("ToggleScriptConsole", ToggleScriptConsole);
ED_DISPLAY_SCRIPT_FUNCTION("SetCameraLookAtEntity", SetCameraLookAtEntity);
ED_DISPLAY_SCRIPT_FUNCTION("CreateFresnelTexture", CreateFresnelTexture);
ED_DISPLAY_SCRIPT_FUNCTION("SetEffectOption", SetEffectOption);
ED_DISPLAY_SCRIPT_FUNCTION("GetFaceFxDuration", GetFaceFxDuration);
ED_DISPLAY_SCRIPT_FUNCTION("ModifySharedBoolEffectParameterByName", ModifySharedBoolEffectParameterByName);
ED_DISPLAY_SCRIPT_FUNCTION("GetTerrainHeight", GetTerrainHeight);
ED_DISPLAY_SCRIPT_FUNCTION("DbgToggleForceLod", DbgToggleForceLod);
// Several names may share one function, because each node carries its own name.
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetCloneSkyBox", NoEffect);
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetSetSkyBox", NoEffect);
ED_DISPLAY_SCRIPT_FUNCTION("VTuneDisplayUpdates", NoEffect);
ED_DISPLAY_SCRIPT_FUNCTION("SynchronizerSetNumberOfFrames", SynchronizerSetNumberOfFrames);

}  // namespace ED
