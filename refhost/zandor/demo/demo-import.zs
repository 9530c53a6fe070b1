# The import part of `./run demo`, played in the map-database workspace: the
# folder tree in Export/ (one subdirectory per theme) imported with
# "Importovat vše" into a new map, saved and drawn.

new-map
save-map Mapy/Import.map
exec "Import..."
expect ImportPAZ.txt
print layers
save-map
render Import.svg

# Answers for the module's dialogs: the import dialog runs "Importovat vše"
# on Export/, the preview keeps the letters, the field assignment is taken as
# proposed, the protocol is shown.
form JevyDlg
  set Dir Export
  press BtnAll
  close
end
form FormPreview
  press Button1
end
form DbfToJevDlg always
  press OKBtn
end
message "Chcete pokračovat?" always press Yes
message "Chcete zobrazit protokol?" press Yes
message type=error always press OK
