# Cross-compiling the Windows exe on Linux with mingw-w64 (64-bit, posix threads so that
# std::thread and std::mutex exist).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TLW_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${TLW_MINGW_PREFIX}-g++-posix REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TLW_MINGW_PREFIX}-gcc-posix ${TLW_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TLW_MINGW_PREFIX}-windres REQUIRED)
find_program(CMAKE_STRIP NAMES ${TLW_MINGW_PREFIX}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${TLW_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs beside the exe: the C++ runtime and winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release: -O2 (the compiler module would append -O3 to an _INIT value) and a stripped exe.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Release compiler flags")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# No folder of this machine in the objects: the same commit builds to the same exe in any clone.
# (The PE header's time stamp is the link's SOURCE_DATE_EPOCH; tools/build-windows.sh sets it.)
set(TLW_PREFIX_MAPS "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
set(CMAKE_C_FLAGS_INIT "${TLW_PREFIX_MAPS}")
set(CMAKE_CXX_FLAGS_INIT "${TLW_PREFIX_MAPS}")
