# The table structure editor on a phenomenon table in a copy of the map's
# database: a new date field PLATNOST_DO is inserted above POZNAMKA and an
# index on TRIDA and CISLO is defined before "Uložit" rebuilds the table.
form TableStructDialog
  expect Grid cell 0 5 POZNAMKA
  cell Grid 0 5 POZNAMKA
  key Grid Insert
  cell Grid 0 5 PLATNOST_DO
  pick Grid 1 5 Datum
  press NewIndexBtn
  press SaveBtn
end
form IndexDialog
  set IndexNameEdit IX_TRIDA
  select SrcList TRIDA
  press IncludeBtn
  select SrcList CISLO
  press IncludeBtn
  press OKBtn
end
message "Tabulka byla vytvořena" press OK
