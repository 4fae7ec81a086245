# Runs clang-tidy over every source in a compile_commands.json that lies in
# one of DIRS under SOURCE_DIR. With MINGW_CXX set, DB is a Windows build
# (ConfigureWin32.cmake) and the sources are parsed for i686-w64-mingw32
# against the MinGW headers, with clang's own compiler headers.
set(extra_args "")
if(MINGW_CXX)
  # The C++ library headers as MinGW's g++ finds them.
  execute_process(COMMAND ${MINGW_CXX} -v -E -x c++ /dev/null -o /dev/null
                  ERROR_VARIABLE verbose)
  string(REGEX MATCH "search starts here:\n(.*)End of search list" _ "${verbose}")
  string(REPLACE "\n" ";" dirs "${CMAKE_MATCH_1}")
  execute_process(COMMAND ${CLANG_TIDY} --version OUTPUT_VARIABLE version)
  string(REGEX MATCH "version ([0-9]+)" _ "${version}")
  set(resource /usr/lib/llvm-${CMAKE_MATCH_1}/lib/clang)
  file(GLOB resource LIST_DIRECTORIES true ${resource}/*/include)
  list(APPEND extra_args --extra-arg=--target=i686-w64-mingw32 --extra-arg=-nostdinc
       --extra-arg=-Wno-unknown-warning-option)
  foreach(dir ${dirs})
    string(STRIP "${dir}" dir)
    # gcc's own compiler headers (intrinsics, stddef.h) are gcc's; clang uses its own.
    if(dir STREQUAL "" OR dir MATCHES "/include(-fixed)?$" AND NOT dir MATCHES "mingw32/include$")
      continue()
    endif()
    list(APPEND extra_args --extra-arg=-isystem${dir})
  endforeach()
  foreach(dir ${resource})
    list(APPEND extra_args --extra-arg=-isystem${dir})
  endforeach()
endif()

file(READ ${DB}/compile_commands.json db)
string(JSON count LENGTH "${db}")
set(files "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON file GET "${db}" ${i} file)
    file(REAL_PATH "${file}" file)
    foreach(dir ${DIRS})
      if(file MATCHES "^${SOURCE_DIR}/${dir}/[^/]+\\.cpp$")
        list(APPEND files ${file})
      endif()
    endforeach()
  endforeach()
endif()
list(REMOVE_DUPLICATES files)
if(NOT files)
  message(FATAL_ERROR "no sources of ${DIRS} in ${DB}/compile_commands.json")
endif()

set(failed "")
foreach(file ${files})
  message(STATUS "clang-tidy ${file}")
  execute_process(
    COMMAND ${CLANG_TIDY} --quiet -p ${DB} ${extra_args} ${file}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND failed ${file})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "clang-tidy found problems in: ${failed}")
endif()
