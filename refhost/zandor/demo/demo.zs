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
# The phenomenon dialogs of export, import and the manager are closed unused.
form JevyDlg always
  close
end
