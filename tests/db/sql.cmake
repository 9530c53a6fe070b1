# The database layer's tests link the layer on its own (its sources, the
# dBase engine and the two shared helpers it uses), so they build whatever
# state the rest of the tree is in.
if(NOT TARGET paz_sql_layer)
  set(PAZ_DB_SOURCES)
  include(${PROJECT_SOURCE_DIR}/src/db/Sources.cmake)
  include(${PROJECT_SOURCE_DIR}/src/db/dbase/Sources.cmake)
  list(TRANSFORM PAZ_DB_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/db/)
  add_library(paz_sql_layer STATIC ${PAZ_DB_SOURCES}
    ${PROJECT_SOURCE_DIR}/src/data/Codepage.cc ${PROJECT_SOURCE_DIR}/src/data/Format.cc)
  target_include_directories(paz_sql_layer PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(paz_sql_layer PUBLIC PkgConfig::SQLITE3)
endif()

paz_test(sql_statement_test SOURCES sql_statement_test.cc DEPS paz_sql_layer)
paz_test(dataset_test SOURCES dataset_test.cc DEPS paz_sql_layer)
paz_test(catalog_test SOURCES catalog_test.cc DEPS paz_sql_layer)
paz_test(sql_parser_test SOURCES sql_parser_test.cc DEPS paz_sql_layer)
paz_test(connection_test SOURCES connection_test.cc DEPS paz_sql_layer)
paz_test(sql_durability_test SOURCES sql_durability_test.cc DEPS paz_sql_layer)
paz_test(sql_convert_test SOURCES sql_convert_test.cc DEPS paz_sql_layer)
