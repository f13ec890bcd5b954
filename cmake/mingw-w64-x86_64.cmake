# Cross-compiles the engine for Windows x64 with Debian's MinGW-w64 toolchain
# (package g++-mingw-w64-x86-64). The posix flavour of the compiler is used so
# that std::thread works; the runtime is linked in statically, so the
# executable needs no DLL beside it.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVORLIX_TESTS=OFF -DVORLIX_BENCH=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLIX_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${VORLIX_MINGW_PREFIX}-g++-posix ${VORLIX_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${VORLIX_MINGW_PREFIX}-gcc-posix ${VORLIX_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${VORLIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
