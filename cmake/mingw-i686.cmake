# Cross-compiles for 32-bit Windows with the distribution's mingw-w64 (posix
# threads, so std::thread and std::mutex work as on Linux). Programs are run
# under wine; CTest and test discovery go through the emulator below.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PAZ_MINGW_PREFIX i686-w64-mingw32)

set(CMAKE_C_COMPILER ${PAZ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PAZ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PAZ_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${PAZ_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${PAZ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
