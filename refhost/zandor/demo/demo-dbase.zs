# The dBase layout: the same map, its phenomena's tables as .dbf files. The
# help page and the module's answer to a never-saved map.

open-map Mapy/Brezina.map
print map
exec Nápověda
expect Modules/PAZ.htm

new-map
print map
exec Export
render Brezina.svg

message type=error always press OK
