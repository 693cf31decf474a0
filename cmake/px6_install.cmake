# What `cmake --install` puts where (the .pc files find their prefix from
# where they are installed, so a staged copy works as well): the public headers, libpx6.so.6 (or
# px6.dll with its import library and .def), on Linux the stand-in with its
# headers (under include/win32compat), px6.pc and a CMake package giving
# px6::px6.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(FILES ${CMAKE_SOURCE_DIR}/include/px6.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/px6 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

set(PX6_INSTALL_TARGETS px6)
if(WIN32)
  install(FILES ${PX6_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(PX6_PC_REQUIRES "")
  set(PX6_PC_CFLAGS "")
else()
  list(APPEND PX6_INSTALL_TARGETS win32compat)
  install(FILES ${CMAKE_SOURCE_DIR}/platform/include/windows.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/win32compat)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/include/win32 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/win32compat
          FILES_MATCHING PATTERN "*.h")
  set(PX6_PC_REQUIRES "win32compat")
endif()
install(TARGETS ${PX6_INSTALL_TARGETS} EXPORT px6Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT px6Targets NAMESPACE px6:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/px6)

file(WRITE ${CMAKE_BINARY_DIR}/px6Config.cmake.in [=[
@PACKAGE_INIT@
include("${CMAKE_CURRENT_LIST_DIR}/px6Targets.cmake")
check_required_components(px6)
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/px6Config.cmake.in ${CMAKE_BINARY_DIR}/px6Config.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/px6)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/px6ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/px6Config.cmake ${CMAKE_BINARY_DIR}/px6ConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/px6)

# pkg-config: px6.pc needs win32compat.pc on Linux.
if(NOT WIN32)
  file(WRITE ${CMAKE_BINARY_DIR}/win32compat.pc.in [=[
prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
Name: win32compat
Description: Win32 stand-in of px6 (kernel32, gdi32, user32 parts)
Version: @PROJECT_VERSION@
Libs: -L${libdir} -lwin32compat
Cflags: -I${includedir}/win32compat
]=])
  configure_file(${CMAKE_BINARY_DIR}/win32compat.pc.in ${CMAKE_BINARY_DIR}/win32compat.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/win32compat.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/px6.pc.in [=[
prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
Name: px6
Description: px6 image-processing library
Version: @PROJECT_VERSION@
Requires: @PX6_PC_REQUIRES@
Libs: -L${libdir} -lpx6
Cflags: -I${includedir}
]=])
configure_file(${CMAKE_BINARY_DIR}/px6.pc.in ${CMAKE_BINARY_DIR}/px6.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/px6.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
