# RapidJSON, header-only, from the distribution (rapidjson-dev): the JSON
# reader of velmora-cli's "dsc". The cross-compiler must not search the
# build machine's whole include folder (its C headers are not MinGW's), so
# the package's own folder is linked alone into the build tree. How the
# reader configures it (no exceptions, no std::string, wiped memory):
# cli/RapidJson.h.
if(NOT TARGET velmora_rapidjson)
  find_package(RapidJSON 1.1 REQUIRED CONFIG NO_CMAKE_FIND_ROOT_PATH)
  find_path(rapidjson_header rapidjson/document.h PATHS ${RAPIDJSON_INCLUDE_DIRS}
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(rapidjson_private ${CMAKE_BINARY_DIR}/rapidjson/include)
  file(MAKE_DIRECTORY ${rapidjson_private})
  file(CREATE_LINK ${rapidjson_header}/rapidjson ${rapidjson_private}/rapidjson SYMBOLIC)
  add_library(velmora_rapidjson INTERFACE)
  target_include_directories(velmora_rapidjson SYSTEM INTERFACE ${rapidjson_private})
endif()
