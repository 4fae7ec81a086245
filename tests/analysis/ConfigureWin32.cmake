# Configures (does not build) a Windows build in DB, for its
# compile_commands.json: the flags the Win32 sources are really built with.
# Only velmora-cli's generated texts header is made, which its sources include.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${DB} -G Ninja
          --toolchain ${SOURCE_DIR}/cmake/mingw-i686.cmake
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
          -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the Windows build in ${DB} failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${DB} --target velmora_cli_texts
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "making velmora-cli's texts in ${DB} failed")
endif()
