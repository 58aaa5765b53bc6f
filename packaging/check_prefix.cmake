# Run by cpack before it packs: refuses a build configured for another prefix than the packages'.
if(NOT CPACK_VANTOREL_BUILT_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR "This build was configured for ${CPACK_VANTOREL_BUILT_PREFIX}, the packages "
    "install into ${CPACK_PACKAGING_INSTALL_PREFIX}: make them from `cmake --preset package`.")
endif()
