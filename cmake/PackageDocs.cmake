# Script mode: the file of /usr/share/doc/vantorelle-updater that is made from the
# source tree.
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DGZIP=... -P PackageDocs.cmake
# changelog.Debian.gz is packaging/debian/changelog, compressed without a time stamp
# so that the package is the same on every build.
execute_process(COMMAND ${GZIP} -9 -n -c ${SOURCE_DIR}/packaging/debian/changelog
                OUTPUT_FILE ${OUTPUT_DIR}/changelog.Debian.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on packaging/debian/changelog")
endif()
