-- The sample data's global world script: what the map editor's world runs
-- before a map's own scripts.  The game's script systems are not part of
-- the sample data.
Logic = Logic or {}
