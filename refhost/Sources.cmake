# The reference host's object model as a static library; tests and the zandor
# program link it, the module never does.
add_library(paz_refhost STATIC
  ${CMAKE_CURRENT_LIST_DIR}/App.cc
  ${CMAKE_CURRENT_LIST_DIR}/Dialogs.cc
  ${CMAKE_CURRENT_LIST_DIR}/Geometry.cc
  ${CMAKE_CURRENT_LIST_DIR}/Map.cc
  ${CMAKE_CURRENT_LIST_DIR}/MapFile.cc
  ${CMAKE_CURRENT_LIST_DIR}/Objects.cc
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cc
  ${CMAKE_CURRENT_LIST_DIR}/View.cc
)
target_include_directories(paz_refhost PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(paz_refhost PUBLIC paz_host paz_platform paz_base paz_data paz_db)
