# The dBase layout: the same map, its phenomena's tables as .dbf files in
# Data/Jevy. The help page, a drawing of the map, an export of all selected
# phenomena, and the export on a new map that was never saved.

open-map Mapy/Brezina.map
print map
exec Nápověda
expect Modules/PAZ.htm
render Brezina.svg

# The same export with the tables of phenomena as dBase files.
select layer 101 105 102 202 301
print selection
exec "Export..."
form JevyDlg
  set Dir Export
  press BtnAll
end
message "Počet exportovaných jevů" press OK

new-map
print map
exec Export

message type=error always press OK
