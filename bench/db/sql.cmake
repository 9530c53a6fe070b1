# The database layer against SQLite used directly.
add_executable(bench_sql sql_bench.cc)
target_link_libraries(bench_sql PRIVATE paz_db benchmark::benchmark)
set_target_properties(bench_sql PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
