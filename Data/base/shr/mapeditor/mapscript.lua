-- The map script of a new map.
function Mission_FirstMapAction()
end
