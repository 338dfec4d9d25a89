-- The sample data's camera script: the strategy camera's settings and the
-- two callbacks it asks every frame.

Camera_Settings = Camera_Settings or {
    ScrollSpeed = 2500,
    BorderScrollSize = 5,
    ZoomWheelSpeed = 15,
    ZoomSpeed = 1.5,
    RotationSpeed = 100,
}

-- Speeds and borders of the strategy camera.
function Camera_InitStrategyCamera()
    local s = Camera_Settings
    Camera.RTS_SetScrollSpeed(s.ScrollSpeed)
    Camera.RTS_SetBorderScrollSize(s.BorderScrollSize)
    Camera.RTS_SetZoomWheelSpeed(s.ZoomWheelSpeed)
    Camera.RTS_SetZoomSpeed(s.ZoomSpeed)
    Camera.RTS_SetRotationSpeed(s.RotationSpeed)
end

-- Keyboard and border scrolling run at full speed.
function GameCallback_Camera_GetBorderscrollFactor(_)
    return 1
end

-- The game's zoom curve is the camera's own; nothing to add.
function GameCallback_Camera_CalculateZoom(_)
end
