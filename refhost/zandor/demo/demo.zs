# The demo session of `./run demo`, played in the demo workspace (paths are
# relative to it): the module's menu, then the demo map: phenomena inserted
# by clicks and edited, and every other command of the menu on it. Commands
# that are still to come answer with their error box. The export, import and
# manager dialogs open on the map; in each the user chooses a phenomenon and
# looks at its attribute grid and pick lists.

menu
open-map Mapy/Brezina.map
print map
print layers

# The help page goes to the desktop's opener (only recorded without a display).
exec "Nápověda..."
expect Modules/PAZ.htm

# Inserting phenomena. "Vložit..." makes the insert command the view's map
# tool; its first point opens the phenomenon dialog, and the new object gets
# its row and lands in its phenomenon's layer. With snap mode 1 a click
# counts only near an existing vertex, line or grid crossing (within the
# host setting LocateZone, 8 pixels here): the memorial tree is placed
# exactly on a vertex of road 1, 34 m from the click.
exec "Vložit..."
params "SnapMode=1"
# Far from everything: no point, no dialog.
click 605500 1164900
click 599660 1164830
expect "Vložení jevu"
print map
current id 282

# A road drawn freely (snap mode 0): the first click gives the object its
# first vertex; the host's modification tool takes over and the next clicks
# add vertices.
exec "Vložit..."
params "SnapMode=0"
click 602500 1160000
click 603000 1160400
click 603600 1160500
click 604300 1160300

# A water area whose first corner is typed: "I" asks the host's coordinate
# dialog for the point.
exec "Vložit..."
hostdialog coord 597500 1158000
move 598000 1158500
key I
click 598300 1158000
click 598300 1158700
click 597500 1158700
print map
print layers

# Editing road 1: its row in the dialog, saved; then the same attributes for
# the two selected cycle routes (lines without a road row), which move into
# the road layer 101.
current id 1
select id 1 52 53
exec "Upravit..."
print layers
# "Zobrazit vše": the road table in the host's database view.
current id 2
select none
exec "Upravit..."

# Roads and water courses selected, as for an export.
select layer 101 201
print selection
exec "Export..."
exec "Import..."
# The catalogue editor: the level crossing joins code A002 with its layer
# chosen in the map's legend, a bridge with a new layer number 114; then the
# legend of the whole catalogue (which defines layer 114).
hostdialog legend 113
exec "Číselník..."
exec "Správce jevů..."

# The manager on railway lines: two of them are removed from the map and a
# point without a row joins their layer. Synchronising deletes the two rows
# and selects the new point; the railway table is then copied to the sidings
# (whose table is overwritten), and the table of the stops is deleted.
delete id 24 25
add-point 111 0 0
exec "Správce jevů..."
print selection

# Export of the selection, one folder per theme: roads, motorways (a line
# phenomenon drawn with its own style), bridges (points), water areas and
# small protected areas (areas, every third with a hole).
select layer 101 105 102 202 301
print selection
exec "Export..."
message "Počet exportovaných jevů" press OK

# The map after the edits: the new tree, road and pond, and the two cycle
# routes drawn as roads.
render Brezina.svg

# Answers for the module's own dialogs and message boxes. The phenomenon
# dialog is matched by its caption, one block per showing, in order.
form "Vložení jevu"
  ellipsis NameDbf
  cell G 2 0 "Lípa u silnice"
  cell G 2 4 "1890"
  press Btn
end
form JevDialog
  click TL "Ochrana přírody a krajiny" "A020 Zvláště chráněná území" "Památný strom (PamatnyStromB)"
  press Btn
end
form "Vložení jevu"
  ellipsis NameDbf
  cell G 2 0 "Obchvat Březiny"
  cell G 2 4 "III"
  press Btn
end
form JevDialog
  click TL "Doprava" "A001 Silniční doprava" "Silnice I. až III. třídy (SilniceL)"
  press Btn
end
form "Vložení jevu"
  ellipsis NameDbf
  cell G 2 0 "Nová nádrž"
  press Btn
end
form JevDialog
  click TL "Vodní hospodářství" "A010 Vodní toky a plochy" "Vodní plocha (VodniPlochaP)"
  press Btn
end
form "Úprava jevu"
  cell G 2 0 "Silnice II/155"
  cell G 2 4 "II"
  cell G 2 5 "155"
  press Btn
end
message "Doplnit jev i pro označené objekty?" press Ano
form "Úprava jevu"
  press BtnAll
end
message type=error always press OK
message type=information always press OK
message "Chcete označit objekty, ke kterým chybí jev?" press Yes
message "Tabulka A002_VleckaL již existuje. Chcete ji přepsat?" press Yes

# Catalogue editor (a new phenomenon's template does not exist yet). The
# theme directory is picked below the catalogue's directory and kept relative.
folder "Výběr adresáře" choose PAZ/A_Doprava
form Form1
  set EditKod A002
  ellipsis EditAdresar
  show EditAdresar
  show Grid
  press InsertBtn
  cell Grid 1 4 PrejezdB
  cell Grid 2 4 "Železniční přejezd"
  ellipsis Grid 3 4
  press InsertBtn
  cell Grid 1 5 ZelMostB
  cell Grid 2 5 "Železniční most"
  cell Grid 3 5 114
  show Grid
  press SaveBtn
  press CreateCisBtn
  close
end
message "Soubor nebyl nalezen" always press OK

# Export: roads. The grid's rows, then the pick lists of POVRCH and STAV_ID.
form JevyDlg
  ellipsis NameDbf
  show EditJev
  show LabelTyp
  show G
  show G 2 7
  show G 2 9
  close
end
form JevDialog
  click TL "Doprava" "A001 Silniční doprava" "Silnice I. až III. třídy (SilniceL)"
  press Btn
end

# Import: water courses, with all columns shown.
form JevyDlg
  ellipsis NameDbf
  check AllItemShow on
  show EditJev
  show G
  close
end
form JevDialog
  click TL "Vodní hospodářství" "A010 Vodní toky a plochy" "Vodní tok (VodniTokL)"
  press Btn
end

# Manager: railway lines and the pick list of ELEKTRIF.
form JevyDlg
  ellipsis NameDbf
  show EditJev
  show G
  show G 2 4
  close
end
form JevDialog
  click TL "Doprava" "A002 Železniční doprava" "Železniční trať (ZeleznicniTratL)"
  press Btn
end

# The manager's runs on railway lines: synchronise, copy to the sidings,
# then choose the stops and delete their table.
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

# Export of all selected phenomena into Export (answers the last export).
form JevyDlg
  set Dir Export
  press BtnAll
end
