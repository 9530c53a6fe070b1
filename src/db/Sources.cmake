list(APPEND PAZ_DB_SOURCES
  Catalog.cc
  Connection.cc
  Convert.cc
  DataSet.cc
  DbfEngine.cc
  Engine.cc
  Sql.cc
  SqliteEngine.cc
)
