# nlohmann-json, header-only, from the distribution (nlohmann-json3-dev): the
# JSON reader of velmora-cli's "dsc". The cross-compiler must not search the
# build machine's whole include folder (its C headers are not MinGW's), so
# the package's own folder is linked alone into the build tree.
if(NOT TARGET velmora_nlohmann_json)
  find_package(nlohmann_json 3.10 REQUIRED CONFIG NO_CMAKE_FIND_ROOT_PATH)
  get_target_property(nlohmann_json_includes nlohmann_json::nlohmann_json
                      INTERFACE_INCLUDE_DIRECTORIES)
  find_path(nlohmann_json_header nlohmann/json.hpp PATHS ${nlohmann_json_includes}
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(nlohmann_json_private ${CMAKE_BINARY_DIR}/nlohmann-json/include)
  file(MAKE_DIRECTORY ${nlohmann_json_private})
  file(CREATE_LINK ${nlohmann_json_header}/nlohmann ${nlohmann_json_private}/nlohmann SYMBOLIC)
  add_library(velmora_nlohmann_json INTERFACE)
  target_include_directories(velmora_nlohmann_json SYSTEM INTERFACE ${nlohmann_json_private})
  # The shipped code is built without exceptions: a refusal is a value, and
  # what would throw ends the program.
  target_compile_definitions(velmora_nlohmann_json INTERFACE JSON_NOEXCEPTION)
endif()
