# Read by cpack when it makes a package. For the Debian package: the shared
# libraries the binaries link, as dpkg-shlibdeps names their packages, and the
# window-system plugins, which Qt loads at run time.
if(CPACK_GENERATOR STREQUAL "DEB")
  # dpkg-shlibdeps insists on a debian/control in the folder it runs in.
  file(MAKE_DIRECTORY ${CPACK_KLX_WORK_DIR}/debian)
  file(TOUCH ${CPACK_KLX_WORK_DIR}/debian/control)
  list(GET CPACK_KLX_ELF_FILES 0 klx_first_elf)
  get_filename_component(klx_bin_dir ${klx_first_elf} DIRECTORY)
  execute_process(
    COMMAND dpkg-shlibdeps -O -l${klx_bin_dir} ${CPACK_KLX_ELF_FILES}
    WORKING_DIRECTORY ${CPACK_KLX_WORK_DIR}
    OUTPUT_VARIABLE klx_shlibs
    ERROR_VARIABLE klx_shlibs_error
    RESULT_VARIABLE klx_result)
  if(NOT klx_result EQUAL 0 OR NOT klx_shlibs MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${klx_shlibs_error}")
  endif()
  # Qt SQL loads its drivers as plugins, which no binary links: the fleet
  # inventory needs both. The commissioning report embeds DejaVu Sans, read
  # from its file when drawn.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, qt6-qpa-plugins, qt6-translations-l10n, \
libqt6sql6-sqlite, libqt6sql6-psql, fonts-dejavu-core")
endif()
