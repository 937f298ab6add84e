# Script mode: turns one scdoc page into a compressed man page.
#   cmake -DSCDOC=... -DGZIP=... -DPAGE=x.1.scd -DSHARED=dir -DCHANGELOG=file -DOUTPUT=x.1.gz
#         -P BuildManPage.cmake
# A line %NAME% in the page is replaced by the file name.scd (lowercased) from SHARED
# (sections both pages carry, written once). gzip -n keeps the output free of time
# stamps, so the package is the same from one build to the next.
file(READ ${PAGE} text)
string(REGEX MATCHALL "%[A-Z-]+%" placeholders "${text}")
foreach(placeholder IN LISTS placeholders)
  string(REGEX REPLACE "%([A-Z-]+)%" "\\1" name "${placeholder}")
  string(TOLOWER "${name}" name)
  file(READ ${SHARED}/${name}.scd fragment)
  string(REPLACE "${placeholder}\n" "${fragment}" text "${text}")
endforeach()

# The page is dated by the latest changelog entry, not by the build, so two builds of
# one release give the same page (unless SOURCE_DATE_EPOCH says otherwise).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS ${CHANGELOG} trailers REGEX "^ -- .*>  ")
  list(GET trailers 0 trailer)
  string(REGEX REPLACE "^ -- .*>  " "" release_date "${trailer}")
  execute_process(COMMAND date -u -d "${release_date}" +%s OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the date of the changelog's latest entry: '${release_date}'")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

get_filename_component(stem ${OUTPUT} NAME_WLE)
get_filename_component(outdir ${OUTPUT} DIRECTORY)
set(source ${outdir}/${stem}.scd)
set(roff ${outdir}/${stem})
file(WRITE ${source} "${text}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${source} OUTPUT_FILE ${roff}
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${PAGE}: ${error}")
endif()
execute_process(COMMAND ${GZIP} -9 -n -c ${roff} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${roff}")
endif()
