# The dBase layout: the same map, its phenomena's tables as .dbf files in
# Data/Jevy. The help page, a drawing of the map, and the export on a new map
# that was never saved.

open-map Mapy/Brezina.map
print map
exec Nápověda
expect Modules/PAZ.htm
render Brezina.svg

new-map
print map
exec Export

message type=error always press OK
