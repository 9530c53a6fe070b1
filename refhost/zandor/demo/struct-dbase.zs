# The table structure editor on a copy of a phenomenon table in dBase: the
# field ZDROJ becomes ZDROJ_DAT, a new text field KATEGORIE is added, and
# "Uložit" rebuilds the table with its rows.
form TableStructDialog
  expect Grid cell 0 3 ZDROJ
  cell Grid 0 3 ZDROJ_DAT
  press AddBtn
  cell Grid 0 16 KATEGORIE
  pick Grid 1 16 Text
  cell Grid 2 16 20
  press SaveBtn
end
message "Tabulka byla vytvořena" press OK
