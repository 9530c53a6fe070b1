# The dBase layout: the same map, its phenomena's tables as .dbf files in
# Data/Jevy. The help page, a drawing of the map, the export dialog choosing
# a phenomenon, the manager on railway lines, and the export on a new map
# that was never saved.

open-map Mapy/Brezina.map
print map
exec Nápověda
expect Modules/PAZ.htm
render Brezina.svg

select layer 202
exec Export

# The manager on railway lines, as in the map-database demo: two lines gone
# from the map, a point without a row in their layer; synchronise, copy the
# railway table to the sidings, delete the table of the stops.
delete id 24 25
add-point 111 0 0
exec "Správce jevů..."
print selection

new-map
print map
exec Export

message type=error always press OK
message type=information always press OK
message "Chcete označit objekty, ke kterým chybí jev?" press Yes
message "Tabulka VleckaL již existuje. Chcete ji přepsat?" press Yes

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

# The manager's runs on railway lines.
form JevyDlg
  ellipsis NameDbf
  press BtnAll
  press BtnCopy
  ellipsis NameDbf
  press Btn
  close
end
form JevDialog
  click TL "Doprava" "A002 Železniční doprava" "Železniční trať (ZeleznicniTratL)"
  press Btn
end
form JevDialog
  click TL "Doprava" "A002 Železniční doprava" "Železniční vlečka (VleckaL)"
  press Btn
end
form JevDialog
  click TL "Doprava" "A002 Železniční doprava" "Železniční stanice a zastávka (ZastavkaB)"
  press Btn
end
