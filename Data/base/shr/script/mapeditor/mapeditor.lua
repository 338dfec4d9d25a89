-- The sample data's editor script: the three camera types of the editor's
-- view.  Each type sets the strategy camera up once and, for the normal and
-- the top view, turns the zoom factor into distance and angle itself (the
-- camera's own zoom curve is the in-game type's).

local function Editor_InitCamera(zoomMin, zoomMax, zoom, fov)
    if Camera_InitStrategyCamera ~= nil then
        Camera_InitStrategyCamera()
    end
    Camera.RTS_SetZoomFactorMin(zoomMin)
    Camera.RTS_SetZoomFactorMax(zoomMax)
    Camera.RTS_SetZoomFactor(zoom)
    Camera.RTS_SetFOV(fov)
end

-- Normal: from close over the ground up to a wide view of a large map.
-- Every zoom keeps the look-at nearer than where the fog begins
-- (FogStart of the effects' Common.fxh) and the view tipped down.
function MapEditorCallback_NormalCamera_InitParams()
    Editor_InitCamera(0.05, 1.0, 0.5, 45)
    MapEditorCallback_NormalCamera_CalculateZoom(0.5)
end

function MapEditorCallback_NormalCamera_CalculateZoom(factor)
    Camera.RTS_SetZoomDistance(1000 + 14000 * factor * factor)
    Camera.RTS_SetZoomAngle(35 + 30 * factor)
end

-- In game: the player's camera, with its zoom curve over factors 0 to 0.5.
function MapEditorCallback_IngameCamera_InitParams()
    Editor_InitCamera(0.0, 0.5, 0.35, 45)
end

function MapEditorCallback_IngameCamera_CalculateZoom(_)
end

-- Top view: straight down.
function MapEditorCallback_TopviewCamera_InitParams()
    Editor_InitCamera(0.05, 1.0, 0.5, 45)
    MapEditorCallback_TopviewCamera_CalculateZoom(0.5)
end

function MapEditorCallback_TopviewCamera_CalculateZoom(factor)
    Camera.RTS_SetZoomDistance(1500 + 16500 * factor * factor)
    Camera.RTS_SetZoomAngle(89.9)
end

-- What each player of the sample's maps is: the map-info wizard shows it and
-- lets only cities (0) other than player 1 have an AI.  0 city, 1 village,
-- 2 cloister, 3 bandits, 4 harbour.
local PlayerCategories = { 0, 0, 1, 2, 3, 4, 0, 0 }

function MapEditorCallback_GetPlayerCategoryType(player)
    return PlayerCategories[player] or 0
end

-- The display's in-view tuning dialogs and its script console, in the
-- script menu (Ctrl+Shift+F1).  They show on a development machine, where
-- the display has its in-view dialogs; elsewhere the entries do nothing.
local Editor_DisplayDialogs = {
    "ToggleScatteringDialog", "ToggleCloudLayer0Dialog", "ToggleCloudLayer1Dialog", "ToggleCloudLayer2Dialog",
    "ToggleLightDialog", "EditWeatherOverride", "ToggleScriptConsole",
}
if Display ~= nil and MapEditor ~= nil and MapEditor.RegisterFunction ~= nil then
    for _, name in ipairs(Editor_DisplayDialogs) do
        if Display[name] ~= nil then
            _G[name] = function() Display[name]() end
            MapEditor.RegisterFunction(name)
        end
    end
end

-- The seasons of the main toolbar.  The view shows the map in the season
-- chosen there, through the display's weather override, and not in the
-- weather of the map's first month: a map starting in a snowy month would
-- otherwise lie under snow a few seconds after it opens, and snow covers
-- the ground clutter.  Winter brings its snow; the other seasons are dry.
-- The choice holds over map changes (each map's display weather starts
-- without the override) and starts as spring, the season the toolbar
-- checks when the editor opens.
local Editor_Season = 2 -- 1 winter, 2 spring, 3 summer, 4 fall

local function Editor_ShowSeason(season)
    Editor_Season = season
    if Display == nil or Display.WeatherOverride_SetSeason == nil then
        return
    end
    -- The override's blend runs from the season it is given to the one
    -- after it, and stays there.
    Display.WeatherOverride_SetSeason((season + 2) % 4 + 1)
    Display.WeatherOverride_SetRainSnowIce(false, season == 1, false)
end

function InitWinter()
    Editor_ShowSeason(1)
end

function InitSpring()
    Editor_ShowSeason(2)
end

function InitSummer()
    Editor_ShowSeason(3)
end

function InitFall()
    Editor_ShowSeason(4)
end

function GameCallback_MapEditorInit()
    Editor_ShowSeason(Editor_Season)
end

function GameCallback_MapChanged()
    Editor_ShowSeason(Editor_Season)
end
