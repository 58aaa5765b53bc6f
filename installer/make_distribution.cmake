# Copies ITEMS (bundles) and README into a fresh FOLDER and archives FOLDER as ARCHIVE (a .tar.gz
# whose top-level entry is the folder itself). The binaries copied keep no runpath into the build
# tree: inside an application, they look in its Frameworks folder; elsewhere (the plug-in, loaded
# into a host that has the toolbox already) they need none.
# Called as: cmake -DFOLDER=<dir> -DITEMS=<a;b> -DREADME=<file> -DARCHIVE=<file.tar.gz>
#                  -P make_distribution.cmake
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
foreach(item ${ITEMS})
  file(COPY ${item} DESTINATION ${FOLDER} USE_SOURCE_PERMISSIONS)
endforeach()
file(COPY ${README} DESTINATION ${FOLDER})

file(GLOB_RECURSE files LIST_DIRECTORIES false ${FOLDER}/*)
foreach(f ${files})
  if(IS_SYMLINK ${f})
    continue()
  endif()
  file(READ ${f} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  unset(runpath)
  unset(rpath)
  file(READ_ELF ${f} RUNPATH runpath RPATH rpath)
  if(NOT runpath AND NOT rpath)
    continue()
  endif()
  get_filename_component(dir ${f} DIRECTORY)
  get_filename_component(leaf ${dir} NAME)
  get_filename_component(contents ${dir} DIRECTORY)
  if(leaf STREQUAL "Frameworks")
    file(RPATH_SET FILE ${f} NEW_RPATH "$ORIGIN")
  elseif(EXISTS ${contents}/Frameworks)
    file(RPATH_SET FILE ${f} NEW_RPATH "$ORIGIN/../Frameworks")
  else()
    file(RPATH_REMOVE FILE ${f})
  endif()
endforeach()

get_filename_component(parent ${FOLDER} DIRECTORY)
get_filename_component(leaf ${FOLDER} NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${ARCHIVE}.part ${leaf}
  WORKING_DIRECTORY ${parent} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${ARCHIVE}.part)
  message(FATAL_ERROR "Cannot archive ${FOLDER}")
endif()
file(RENAME ${ARCHIVE}.part ${ARCHIVE})
