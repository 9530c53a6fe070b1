# The database layer against SQLite used directly (the layer is linked on its
# own, as its tests do, so the benchmark builds whatever state the tree is in).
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
add_executable(bench_sql sql_bench.cc)
target_link_libraries(bench_sql PRIVATE paz_sql_layer benchmark::benchmark)
set_target_properties(bench_sql PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
