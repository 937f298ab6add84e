# Script mode: the files of /usr/share/doc/vantorelle-updater that are made from
# the source tree.
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DGZIP=... -P PackageDocs.cmake
# README.md holds the README's title, its opening and the sections a user of the
# installed programs reads; changelog.Debian.gz is packaging/debian/changelog,
# compressed without a time stamp so that the package is the same on every build.
# Sections are matched by their "## " heading; a section runs to the next one.
execute_process(
  COMMAND awk -v keep_sections="|Emulated set-ups|Command line|Installing|"
          "/^## / { seen = 1; keep = index(keep_sections, \"|\" substr($0, 4) \"|\") > 0 } !seen || keep { print }"
          ${SOURCE_DIR}/README.md
  OUTPUT_FILE ${OUTPUT_DIR}/README.md RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not take the user sections out of README.md")
endif()

execute_process(COMMAND ${GZIP} -9 -n -c ${SOURCE_DIR}/packaging/debian/changelog
                OUTPUT_FILE ${OUTPUT_DIR}/changelog.Debian.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on packaging/debian/changelog")
endif()
