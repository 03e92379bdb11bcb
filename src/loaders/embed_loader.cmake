# cmake -DBINARY=... -DOUTPUT=... -DNAME=... -DSYMBOLS=... -P embed_loader.cmake
#
# Turns an assembled loader into a C++ array. Its length comes from the
# program's own public symbols (NAME_LENGTH of loader_layout.inc): a
# program that is not exactly that long fails the build, and so does one
# whose length is not declared.
string(TOUPPER "${NAME}_LENGTH" length_name)
file(STRINGS ${SYMBOLS} length_line REGEX "^${length_name}[ \t]+EQU")
if(NOT length_line MATCHES "EQU[ \t]+([0-9A-Fa-f]+)H$")
    file(REMOVE ${BINARY})
    message(FATAL_ERROR "loader ${NAME} declares no public ${length_name}")
endif()
math(EXPR length "0x${CMAKE_MATCH_1}")

file(READ ${BINARY} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
if(NOT byte_count EQUAL length)
    file(REMOVE ${BINARY})
    message(FATAL_ERROR "loader ${NAME} is ${byte_count} bytes long, it must be exactly ${length}")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
    "// Generated from ${NAME}.asm by the build; do not edit.\n"
    "#include \"loaders/loader_images.h\"\n"
    "const std::uint8_t ${NAME}_image[${NAME}_length] = {${bytes}};\n")
