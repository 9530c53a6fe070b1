# The dBase engine's tests and benchmark link the engine on its own (its
# sources plus the two shared helpers it uses), so they build whatever state
# the rest of paz_db and its dependencies are in.
if(NOT TARGET paz_dbase_engine)
  set(PAZ_DB_SOURCES)
  include(${PROJECT_SOURCE_DIR}/src/db/dbase/Sources.cmake)
  list(TRANSFORM PAZ_DB_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/db/)
  add_library(paz_dbase_engine STATIC ${PAZ_DB_SOURCES}
    ${PROJECT_SOURCE_DIR}/src/data/Codepage.cc ${PROJECT_SOURCE_DIR}/src/data/Format.cc)
  target_include_directories(paz_dbase_engine PUBLIC ${PROJECT_SOURCE_DIR}/src)
endif()

paz_test(dbase_file_test SOURCES dbase_file_test.cc DEPS paz_dbase_engine)
paz_test(dbase_malformed_test SOURCES dbase_malformed_test.cc DEPS paz_dbase_engine)
paz_test(dbase_durability_test SOURCES dbase_durability_test.cc DEPS paz_dbase_engine)
paz_test(dbase_gdal_test SOURCES dbase_gdal_test.cc DEPS paz_dbase_engine)
