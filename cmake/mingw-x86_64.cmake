# The same sources for 64-bit Windows. Only the benchmarks use it: 64-bit
# Wine runs without an emulator on a kernel that cannot run 32-bit code.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
