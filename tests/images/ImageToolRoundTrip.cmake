# Drives vantorelle-imagetool the way a maker would: decode a stored image, store it
# again with other fillers, decode that, and compare. A request for more words than
# the file holds must fail.
#   cmake -DTOOL=... -DSTORED=... -DWORDS=... -DWORK=... -P ImageToolRoundTrip.cmake

function(run)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vantorelle-imagetool ${ARGN} failed (${rc}): ${err}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
run(decode --words ${WORDS} ${STORED} ${WORK}/first.bin)
run(encode --seed 7 ${WORK}/first.bin ${WORK}/again.img)
run(decode --words ${WORDS} ${WORK}/again.img ${WORK}/second.bin)

file(SIZE ${WORK}/first.bin decodedSize)
math(EXPR expectedSize "2 * ${WORDS}")
if(NOT decodedSize EQUAL expectedSize)
  message(FATAL_ERROR "decoded ${decodedSize} bytes, expected ${expectedSize}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.bin ${WORK}/second.bin RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "re-encoded image decodes to other bytes")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${STORED} ${WORK}/again.img RESULT_VARIABLE storedDiffers)
if(NOT storedDiffers)
  message(FATAL_ERROR "another filler seed gave the same stored file")
endif()

math(EXPR tooMany "${WORDS} + 1")
execute_process(COMMAND ${TOOL} decode --words ${tooMany} ${STORED} ${WORK}/short.bin RESULT_VARIABLE rc ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "decoding more words than the file holds did not fail")
endif()
