# Copies ITEMS (bundles) into a fresh FOLDER and archives FOLDER as ARCHIVE (a .tar.gz whose
# top-level entry is the folder itself).
# Called as: cmake -DFOLDER=<dir> -DITEMS=<a;b> -DARCHIVE=<file.tar.gz> -P make_distribution.cmake
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
foreach(item ${ITEMS})
  get_filename_component(name ${item} NAME)
  file(COPY ${item} DESTINATION ${FOLDER} USE_SOURCE_PERMISSIONS)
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
