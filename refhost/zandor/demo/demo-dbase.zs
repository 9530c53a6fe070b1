# The dBase layout: the same map, its phenomena's tables as .dbf files in
# Data/Jevy. The help page, a drawing of the map, the export dialog choosing
# a phenomenon, and the export on a new map that was never saved.

open-map Mapy/Brezina.map
print map
exec Nápověda
expect Modules/PAZ.htm
render Brezina.svg

select layer 202
exec Export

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
