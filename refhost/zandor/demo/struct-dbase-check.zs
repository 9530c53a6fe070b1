# The dBase copy opened again: the renamed and the added field are there.
form TableStructDialog
  expect Grid cell 0 3 ZDROJ_DAT
  expect Grid cell 0 16 KATEGORIE
  expect Grid cell 2 16 20
  press CancelBtn
end
