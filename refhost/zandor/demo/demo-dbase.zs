# The dBase layout: the same map, its phenomena's tables as .dbf files in
# Data/Jevy. An insert and an edit, the help page, a drawing of the map, the
# export dialog choosing a phenomenon, an export of all selected phenomena,
# and the export on a new map that was never saved.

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
