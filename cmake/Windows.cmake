# The 32-bit Windows build (see cmake/mingw-i686.cmake): self-contained
# programs and DLLs, SQLite compiled in from a prepared amalgamation, and
# GoogleTest built from its sources.

# No runtime DLLs of the compiler to ship next to the module or the programs.
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows headers: the wide (UTF-16) API, nothing of the GDI min/max macros.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601
  __USE_MINGW_ANSI_STDIO=1 _USE_MATH_DEFINES)
# Doubles rounded as doubles (SSE2), not in the x87's wider registers.
add_compile_options(-msse2 -mfpmath=sse)

# The POSIX calls of the file code on the Windows C runtime: ahead of every
# C++ source, linked into everything.
add_library(paz_wincompat STATIC ${PROJECT_SOURCE_DIR}/src/platform/win/PosixCompat.cc)
target_include_directories(paz_wincompat PUBLIC ${PROJECT_SOURCE_DIR}/src)
add_compile_options(
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/src/platform/win/PosixCompat.h>")
link_libraries(paz_wincompat)
# Headers of POSIX that the Windows runtime lacks, standing in for them.
include_directories(${PROJECT_SOURCE_DIR}/src/platform/win/include)

# PAZ_SQLITE_DIR holds sqlite3.c and sqlite3.h made from the distribution's
# source package (./run windows prepares it); nothing of SQLite is committed.
set(PAZ_SQLITE_DIR "" CACHE PATH "Folder with the SQLite amalgamation (sqlite3.c, sqlite3.h)")
if(NOT EXISTS "${PAZ_SQLITE_DIR}/sqlite3.c" OR NOT EXISTS "${PAZ_SQLITE_DIR}/sqlite3.h")
  message(FATAL_ERROR "PAZ_SQLITE_DIR (${PAZ_SQLITE_DIR}) holds no sqlite3.c and sqlite3.h")
endif()
add_library(paz_sqlite3 STATIC ${PAZ_SQLITE_DIR}/sqlite3.c)
target_include_directories(paz_sqlite3 SYSTEM PUBLIC ${PAZ_SQLITE_DIR})
# The options of the distribution's own library where they change behaviour
# the module sees (secure delete, LIKE on blobs, URIs, thread safety, limits).
target_compile_definitions(paz_sqlite3 PRIVATE
  SQLITE_SECURE_DELETE SQLITE_ENABLE_COLUMN_METADATA
  SQLITE_ENABLE_FTS3 SQLITE_ENABLE_FTS3_PARENTHESIS SQLITE_ENABLE_RTREE=1 SQLITE_SOUNDEX=1
  SQLITE_ENABLE_UNLOCK_NOTIFY SQLITE_OMIT_LOOKASIDE=1 SQLITE_ENABLE_DBSTAT_VTAB
  SQLITE_ALLOW_ROWID_IN_VIEW SQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 SQLITE_ENABLE_JSON1
  SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_THREADSAFE=1 SQLITE_ENABLE_FTS3_TOKENIZER=1
  SQLITE_USE_URI=1 SQLITE_MAX_SCHEMA_RETRY=25 SQLITE_ENABLE_PREUPDATE_HOOK
  SQLITE_ENABLE_SESSION SQLITE_ENABLE_STMTVTAB SQLITE_MAX_VARIABLE_NUMBER=250000
  SQLITE_ENABLE_LOAD_EXTENSION)
# The amalgamation is not ours: none of our warning flags apply to it.
target_compile_options(paz_sqlite3 PRIVATE -w -O2 -fno-strict-aliasing)
set_target_properties(paz_sqlite3 PROPERTIES C_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
add_library(PkgConfig::SQLITE3 ALIAS paz_sqlite3)

# GoogleTest from the sources the distribution ships (libgtest-dev).
macro(paz_windows_gtest)
  set(PAZ_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PAZ_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main)
    target_compile_options(${t} PRIVATE -w)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
endmacro()
