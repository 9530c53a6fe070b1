# The demo session of `./run demo`, played in the demo workspace (paths are
# relative to it): the module's menu, then the demo map and every command of
# the menu on it. Commands that are still to come answer with their error box.

menu
open-map Mapy/Brezina.map
print map
print layers

# The help page goes to the desktop's opener (only recorded without a display).
exec "Nápověda..."
expect Modules/PAZ.htm

# Export of the selection, one folder per theme: roads, motorways (a line
# phenomenon drawn with its own style), bridges (points), water areas and
# small protected areas (areas, every third with a hole).
select layer 101 105 102 202 301
print selection
exec "Export..."
form JevyDlg
  set Dir Export
  press BtnAll
end
message "Počet exportovaných jevů" press OK
exec "Import..."
form "Import jevů (SHP)"
  close
end
exec "Číselník..."
exec "Správce jevů..."
form "Správce jevů"
  close
end

# The edit command works on the view's current object.
current id 1
exec "Upravit..."
exec "Vložit..."

# Has the insert command finished? (message 30)
send PAZ.JevyNewCmd 30

render Brezina.svg

# Answers for the module's own dialogs and message boxes.
message type=error always press OK
