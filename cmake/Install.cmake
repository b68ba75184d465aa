# Install layout, the build tree's content copy and the Debian package.
#
#   bin/hornfall, bin/hornfall-save
#   share/hornfall/...                          the content (the game looks for it at ../share/hornfall)
#   share/applications/hornfall.desktop
#   share/icons/hicolor/scalable/apps/hornfall.svg
#
# The build tree has the same shape for the game: build/<dir>/app/hornfall finds build/<dir>/share/hornfall,
# a copy of content/ refreshed on every build. No source folder is compiled into an executable.

# The content files the game reads: everything in content/ but the generator, the examples and the notes.
file(GLOB_RECURSE HORNFALL_CONTENT_FILES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/content
     ${PROJECT_SOURCE_DIR}/content/*)
list(FILTER HORNFALL_CONTENT_FILES EXCLUDE REGEX "^(tools|examples)/|README\\.md$|__pycache__|\\.py$")

set(HORNFALL_STAGED_CONTENT)
foreach(rel IN LISTS HORNFALL_CONTENT_FILES)
  set(staged ${PROJECT_BINARY_DIR}/share/hornfall/${rel})
  add_custom_command(OUTPUT ${staged}
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/content/${rel} ${staged}
                     DEPENDS ${PROJECT_SOURCE_DIR}/content/${rel} VERBATIM)
  list(APPEND HORNFALL_STAGED_CONTENT ${staged})
  get_filename_component(relDir ${rel} DIRECTORY)
  install(FILES content/${rel} DESTINATION share/hornfall/${relDir})
endforeach()
add_custom_target(hornfall_content ALL DEPENDS ${HORNFALL_STAGED_CONTENT}
                  COMMENT "Copying the content beside the build's executables")
add_dependencies(hornfall hornfall_content)

install(TARGETS hornfall RUNTIME DESTINATION bin)
if(TARGET hornfall-save)
  install(TARGETS hornfall-save RUNTIME DESTINATION bin)
endif()
install(FILES packaging/hornfall.desktop DESTINATION share/applications)
install(FILES packaging/hornfall.svg DESTINATION share/icons/hicolor/scalable/apps)

# Debian package: `cmake --build <dir> --target package` (make package). The runtime dependencies come
# from the libraries the executables link (dpkg-shlibdeps), so they follow what the build really uses.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hornfall)
set(CPACK_PACKAGE_VENDOR "Hornfall developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D army battle game: lead an elf army from its village to war")
set(CPACK_PACKAGE_DESCRIPTION
    "An elf warrior leads followers in a village, buys soldiers and archers with gold, fights roaming groups and walks to the king to start a war against an undead army that grows with each war level. Includes hornfall-save, which checks, dumps and builds the game's save files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Hornfall developers <hornfall@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
