# The dBase layout: the same map, its phenomena's tables as .dbf files in
# Data/Jevy. The help page, a drawing of the map, the export dialog choosing
# a phenomenon, an export of all selected phenomena, and the export on a new
# map that was never saved.

open-map Mapy/Brezina.map
print map
exec Nápověda
expect Modules/PAZ.htm
render Brezina.svg

select layer 202
exec Export

# The export of all selected phenomena with their tables as dBase files.
select layer 101 105 102 202 301
print selection
exec Export
message "Počet exportovaných jevů" press OK

new-map
print map
exec Export

message type=error always press OK

# Export of water areas: the grid's rows and the pick list of SPRAVCE.
form JevyDlg
  ellipsis NameDbf
  show EditJev
  show G
  show G 2 5
  close
end
form JevDialog
  click TL "Vodní hospodářství" "A010 Vodní toky a plochy" "Vodní plocha (VodniPlochaP)"
  press Btn
end

# Export of all selected phenomena into Export (answers the second export).
form JevyDlg
  set Dir Export
  press BtnAll
end
