# The demo session of `./run demo`, played in the demo workspace (paths are
# relative to it): the module's menu, then the demo map and every command of
# the menu on it. Commands that are still to come answer with their error box.
# The export, import and manager dialogs open on the map; in each the user
# chooses a phenomenon and looks at its attribute grid and pick lists.

menu
open-map Mapy/Brezina.map
print map
print layers

# The help page goes to the desktop's opener (only recorded without a display).
exec "Nápověda..."
expect Modules/PAZ.htm

# Roads and water courses selected, as for an export.
select layer 101 201
print selection
exec "Export..."
exec "Import..."
exec "Číselník..."
exec "Správce jevů..."

# The edit command works on the view's current object.
current id 1
exec "Upravit..."
exec "Vložit..."

# Has the insert command finished? (message 30)
send PAZ.JevyNewCmd 30

render Brezina.svg

# Answers for the module's own dialogs and message boxes.
message type=error always press OK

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
