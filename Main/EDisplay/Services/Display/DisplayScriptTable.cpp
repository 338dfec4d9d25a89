// The "Display" table: its registration into a script state in one fixed
// order, whatever order the nodes were pushed in at start-up.

#include <algorithm>
#include <map>
#include <string>

#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"

namespace ED {

namespace {

// Empty until SetDisplayOutputFolder is called, and WriteFresnelTexture refuses to write while it
// is empty.
std::string g_OutputFolder;

// A name's position is its rank: GetDistanceToCamera has 0, LoadAllModels 1. A name without a node
// is harmless, as the list is only used to look up ranks. The vector is filled during static
// initialisation, so the registration must not be run from another file's static initialiser.
const std::vector<const char*> kOrder = {
    // The display object.
    "GetDistanceToCamera", "LoadAllModels", "ReloadAllTerrainTextures", "ReloadEffect", "ReloadAllEffects",
    "ShadowsSetMethod", "GfxSetCloneRainEffectStatus", "GfxSetSetRainEffectStatus", "GfxSetCloneSnowEffectStatus",
    "GfxSetSetSnowEffectStatus", "DbgDumpLoopCounters", "SaveScreenshot",
    // Render settings and flags.
    "SetRenderDecals", "SetRenderDecalsAtomics", "SetRenderDecalsDoodads", "SetRenderDecalsSelections",
    "SetRenderEffects", "SetRenderFogOfWar", "SetRenderLandscape", "SetRenderLandscapeFogOfWar",
    "SetRenderLandscapeTerrainLayers1", "SetRenderLandscapeTerrainLayers2", "SetRenderLandscapeTerrainLayers3",
    "SetRenderObjects", "SetRenderObjectsOrnamentalItems", "SetRenderObjectsNonAlpha",
    "SetRenderObjectsAlphaBlendPass", "SetRenderObjectsAlphaTestPass", "SetRenderParticles", "SetRenderBorderPins",
    "SetRenderSky", "SetRenderSpeedTrees", "SetRenderClutter", "SetRenderRoads", "SetRenderInvisibleObjects",
    "SetRenderUpdateMorphAnim", "SetRenderUpdateParticles", "SetRenderUseBatching", "SetRenderBatches",
    "SetRenderUseOrnamentalItemsSystem", "SetRenderShadows", "SetRenderTerrain", "SetRenderWater",
    "SetFarClipPlaneMinAndMax", "SetFogColor", "SetFogStartAndEnd", "SetSkyBoxZOffset", "GfxSetCloneFogParams",
    "GfxSetCloneSnowStatus", "GfxSetSetFogParams", "GfxSetSetSnowStatus",
    // The frame.
    "DbgSetDepthBias32",
    // Quality options.
    "SetUserOptionOcclusionEffect", "SetUserOptionShadowMapSize", "SetUserOptionTerrainQuality",
    "SetUserOptionTwoPassAlpha", "SetUserOptionClutter", "SetUserOptionReflections", "SetUserOptionAnimationQuality",
    "SetUserOptionAnisotropy", "SetUserOptionShaderQuality", "GetUserOptionMaxOcclusionEffect",
    "GetUserOptionMaxShadowMapSize", "GetUserOptionMaxTerrainQuality", "GetUserOptionMaxTwoPassAlpha",
    "GetUserOptionMaxClutter", "GetUserOptionMaxReflections", "GetUserOptionMaxAnimationQuality",
    "GetUserOptionMaxAnisotropy", "GetUserOptionMaxShaderQuality", "GetMaxShadowMapSizeForSettings",
    "GetMaxTerrainQualityForSettings", "GetMaxRenderReflectionsForCurrentSettings",
    "GetMaxClutterQualityForCurrentSettings", "GetMaxAnimationQualityForCurrentSettings", "GetOptionTextureMax",
    // Resources and models.
    "PreloadResources", "DbgSetModelTerrainColorPortions",
    // Shadows, effects and debugging.
    "DbgShadowMapGetLightBBox", "SetEffectOption", "ModifySharedBoolEffectParameterByName", "CreateFresnelTexture",
    "DbgToggleForceLod", "DbgDestroyAllOrnamentalItemsRegions", "VTuneDisplayUpdates", "GetFramesRendered",
    "GetEntityHeight", "GetTerrainHeight", "GetFaceFxDuration", "SetCameraLookAtEntity", "ToggleScriptConsole",
    "UpdatePlayerColors", "GfxSetCloneSkyBox", "GfxSetSetSkyBox",
    // Diagnostic grid.
    "ShowBlockingDiagnosticGrid", "ShowTerritoryDiagnosticGrid", "HideDiagnosticGrid",
    "ToggleDiagnosticGridWireframe",
    // Weather override.
    "EditWeatherOverride", "WeatherOverride_SetRainSnowIce", "WeatherOverride_SetSeason",
    "WeatherOverride_SetSeasonTransitionLength", "WeatherOverride_SetSnowTransition", "WeatherOverride_NextSeason",
    "WeatherOverride_GetCurrentSeason", "WeatherOverride_Deactivate",
    // Tuning dialogs.
    "ToggleScatteringDialog", "ToggleCloudLayer0Dialog", "ToggleCloudLayer1Dialog", "ToggleCloudLayer2Dialog",
    "ToggleLightDialog", "EditColorSet",
    // Environment, weather display and seasons.
    "AddEnvironmentSettings", "AddEnvironmentSettingsSequence", "SetExplicitEnvironmentSettings",
    "SaveCurrentEnvironmentSettings", "SetTransitionSequence", "UseExplicitEnvironmentSettings",
    "StopUsingExplicitEnvironmentSettings", "UseCloseUpSettings", "UseStandardSettings",
    "PlayEnvironmentSettingsSequence", "StopAllEnvironmentSettingsSequences", "BeginEnvironmentParameterSet",
    "EndEnvironmentParameterSet", "AddColorSet", "ToggleSeasonVisibility", "ActivateOrnamentalItemFading",
    "DeactivateOrnamentalItemFading",
    // Landscape and clutter.
    "DbgSetCalcVisibilityBits", "ReloadClutterTexture", "SynchronizerSetNumberOfFrames",
};

}  // namespace

// Returns a copy, so a string a caller already holds does not change when the folder is set again.
std::string GetDisplayOutputFolder() { return g_OutputFolder; }
void SetDisplayOutputFolder(const std::string& folder) { g_OutputFolder = folder; }

// The reference stays valid until the program's statics are destroyed.
const std::vector<const char*>& GetDisplayScriptTableOrder() { return kOrder; }

// Collects pointers to the start-up nodes, sorts them by rank, and registers a relinked copy. The
// start-up list itself keeps its links, so the function can run again for another state.
void RegisterDisplayScriptTable(EScr::CLuaState* state) {
    if (state == nullptr) return;
    std::map<std::string, size_t> rank;
    // If a name were listed twice, emplace would keep the first position and ignore the later one.
    for (size_t i = 0; i < kOrder.size(); ++i) rank.emplace(kOrder[i], i);
    std::vector<const EScr::SScriptBindingNode*> nodes;
    for (const EScr::SScriptBindingNode* node = GetDisplayScriptBindingList(); node != nullptr; node = node->m_Next) {
        nodes.push_back(node);
    }
    // Table order first; a name outside the table after it, by name.
    std::stable_sort(nodes.begin(), nodes.end(), [&](const auto* a, const auto* b) {
        const auto ra = rank.find(a->m_FunctionName), rb = rank.find(b->m_FunctionName);
        // A name outside the list gets the list's size, one more than the last rank. With three
        // listed names the ranks are 0, 1 and 2 and a stranger gets 3, so it sorts behind them
        // all.
        const size_t ia = ra != rank.end() ? ra->second : kOrder.size();
        const size_t ib = rb != rank.end() ? rb->second : kOrder.size();
        if (ia != ib) return ia < ib;
        // Making one side a std::string compares the characters; two plain char pointers would be
        // compared by address, and the order could change from run to run. Nodes with equal names
        // keep their list order through the stable sort.
        return std::string(a->m_FunctionName) < b->m_FunctionName;
    });
    // Registration walks a list from its head, so the copies are linked in
    // order.
    std::vector<EScr::SScriptBindingNode> ordered;
    // The links are set only after the last push_back, because a growing vector moves its elements
    // and would leave pointers between them dangling.
    ordered.reserve(nodes.size());
    for (const auto* node : nodes) {
        ordered.push_back(*node);
        // The copy still carries the link of the start-up list. Clearing it makes the last copy
        // end the chain, which would otherwise run on into the old nodes.
        ordered.back().m_Next = nullptr;
    }
    // Three copies are linked 0 to 1 and 1 to 2, and the last keeps its null. Writing i + 1 < size
    // instead of i < size - 1 matters for an empty vector, where the unsigned subtraction would
    // wrap to a huge bound.
    for (size_t i = 0; i + 1 < ordered.size(); ++i) ordered[i].m_Next = &ordered[i + 1];
    // The copies die when this function returns, so the registration must be done with the nodes
    // by then. With no nodes the head is null.
    EScr::RegisterScriptBindings(ordered.empty() ? nullptr : ordered.data(), state, kDisplayScriptTable);
    // The state is handed on last, when the registration call has returned.
    SetDisplayScriptState(state);
}

}  // namespace ED
