-- The sample data's local world script: run after the global one.
Display = Display or {}

-- Called once the editor is up, its view open and the first map made (the
-- editor's script, run later, gives it its body).
function GameCallback_MapEditorInit()
end
