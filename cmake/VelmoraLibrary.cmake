# velmora_library(NAME fb DIR platform/firebird
#                 SOURCES Firebird.cpp ...
#                 PUBLIC_HEADERS Firebird.h ...      what other libraries, tools and tests include
#                 INTERNAL_HEADERS Fonts.h ...       only the library's own sources include these
#                 PUBLIC_LINKS ... PRIVATE_LINKS ...)
#
# Makes the static library velmora_NAME of src/DIR and its alias velmora::NAME.
#
# Users of the library get one include directory: a tree in the build folder holding
# symbolic links to the public headers only, at their usual path
# (include/velmora_fb/platform/firebird/Firebird.h), so include lines stay as they are.
# A target therefore sees the headers of the libraries it links and nothing else: an
# include that reaches up a layer, or into another library's internal headers, fails
# to compile instead of working by luck (tests/layering proves it). The library's own
# sources also see its folder, where the internal headers are included by bare name.
function(velmora_library)
  cmake_parse_arguments(L "" "NAME;DIR" "SOURCES;PUBLIC_HEADERS;INTERNAL_HEADERS;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  set(target velmora_${L_NAME})
  set(source_dir ${PROJECT_SOURCE_DIR}/src/${L_DIR})
  set(include_root ${PROJECT_BINARY_DIR}/include/${target})

  # Rebuilt on every configure, so a header that stopped being public stops being reachable.
  file(REMOVE_RECURSE ${include_root})
  foreach(header ${L_PUBLIC_HEADERS})
    if(NOT EXISTS ${source_dir}/${header})
      message(FATAL_ERROR "${target}: public header ${L_DIR}/${header} does not exist")
    endif()
    get_filename_component(header_dir ${include_root}/${L_DIR}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${header_dir})
    file(CREATE_LINK ${source_dir}/${header} ${include_root}/${L_DIR}/${header} SYMBOLIC)
  endforeach()

  add_library(${target} STATIC ${L_SOURCES} ${L_PUBLIC_HEADERS} ${L_INTERNAL_HEADERS})
  add_library(velmora::${L_NAME} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${include_root} PRIVATE ${source_dir})
  target_link_libraries(${target} PUBLIC ${L_PUBLIC_LINKS} PRIVATE ${L_PRIVATE_LINKS})
endfunction()
