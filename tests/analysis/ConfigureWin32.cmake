# Configures (does not build) a Windows build in DB, for its
# compile_commands.json: the flags the Win32 sources are really built with.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${DB} -G Ninja
          --toolchain ${SOURCE_DIR}/cmake/mingw-i686.cmake
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
          -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the Windows build in ${DB} failed")
endif()
