# The dBase layout: the same map, its phenomena's tables as .dbf files in
# Data/Jevy. An insert and an edit, the help page, a drawing of the map, the
# export dialog choosing a phenomenon, the manager on railway lines, an export
# of all selected phenomena, and the export on a new map that was never saved.

open-map Mapy/Brezina.map
print map

# Inserting and editing work the same on dBase tables: a memorial tree
# snapped onto a vertex of road 1, then road 1 renamed.
exec "Vložit..."
params "SnapMode=1"
click 599660 1164830
current id 282
current id 1
exec "Upravit..."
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

# The export of all selected phenomena with their tables as dBase files.
select layer 101 105 102 202 301
print selection
exec Export
message "Počet exportovaných jevů" press OK

new-map
print map
exec Export

form "Vložení jevu"
  ellipsis NameDbf
  cell G 2 0 "Dub u silnice"
  press Btn
end
form JevDialog
  click TL "Ochrana přírody a krajiny" "A020 Zvláště chráněná území" "Památný strom (PamatnyStromB)"
  press Btn
end
form "Úprava jevu"
  cell G 2 0 "Silnice II/155"
  press Btn
end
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

# Export of all selected phenomena into Export (answers the second export).
form JevyDlg
  set Dir Export
  press BtnAll
end
