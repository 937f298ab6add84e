# Turns one asset file into a C++ source that holds its bytes.
# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedAsset.cmake
# Plain arrays of integer literals keep it portable to every compiler.

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")

# 24 bytes to a line.
string(REPEAT "[0-9a-f]" 48 lineOfHex)
string(REGEX REPLACE "(${lineOfHex})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
string(REGEX REPLACE "\n([^\n])" "\n    \\1" hex "${hex}")

if(byteCount EQUAL 0)
  set(body "0")  # an array may not be empty; the span below still has length 0
else()
  set(body "${hex}")
endif()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time; do not edit.
#include \"images/EmbeddedAssets.h\"

namespace vt::embedded {
namespace {
constexpr std::uint8_t kData[] = {
    ${body}
};
}  // namespace
extern const Bytes ${SYMBOL};
const Bytes ${SYMBOL}{kData, ${byteCount}};
}  // namespace vt::embedded
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
