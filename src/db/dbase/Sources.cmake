list(APPEND PAZ_DB_SOURCES
  dbase/DbfCodepage.cc
  dbase/DbfFile.cc
  dbase/DbfIndex.cc
  dbase/DbfValues.cc
  dbase/DbtMemo.cc
)
