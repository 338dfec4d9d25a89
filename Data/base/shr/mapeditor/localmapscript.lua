-- The local map script of a new map.
function Mission_LocalOnMapStart()
end
