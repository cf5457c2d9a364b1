# What a package ships: the tool with its manual page, the library with the archives it links, the
# library's public headers (which use the byte-order header), the daemon's
# message schema, and the two ways to find the library: a CMake package
# (qrelfw::qrelfw) and a pkg-config file.  The simulated host and the test
# tools stay in the build tree.
include(CMakePackageConfigHelpers)

set(QREL_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qrelfw)
set(QREL_PROTO_INSTALL_FILE ${CMAKE_INSTALL_DATADIR}/qrelfw/tarn.proto)

install(TARGETS qrelioctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QREL_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)

set_target_properties(qrelfwlib PROPERTIES EXPORT_NAME qrelfw)
install(TARGETS qrelfwlib qrelplatform qrelsockets qrellocks qrelbyteorder
  EXPORT qrelfwTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY lib/qrelfwlib/include/ lib/byteorder/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES lib/qrelfwlib/tarn.proto DESTINATION ${CMAKE_INSTALL_DATADIR}/qrelfw)

install(EXPORT qrelfwTargets NAMESPACE qrelfw:: DESTINATION ${QREL_CMAKE_INSTALL_DIR})
configure_package_config_file(cmake/qrelfwConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qrelfwConfig.cmake
  INSTALL_DESTINATION ${QREL_CMAKE_INSTALL_DIR}
  PATH_VARS QREL_PROTO_INSTALL_FILE)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qrelfwConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qrelfwConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/qrelfwConfigVersion.cmake
  DESTINATION ${QREL_CMAKE_INSTALL_DIR})

# The prefix is found from the file's own place, so the package can be
# installed anywhere (cmake --install --prefix, DESTDIR).
set(QREL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QREL_PC_PREFIX /prefix/${QREL_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" QREL_PC_PREFIX "${QREL_PC_PREFIX}")
set(QREL_PC_LINK_FLAGS "")
if(QREL_SANITIZE)
  set(QREL_PC_LINK_FLAGS " -fsanitize=address,undefined")
endif()
configure_file(cmake/qrelfw.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qrelfw.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qrelfw.pc DESTINATION ${QREL_PC_DIR})
