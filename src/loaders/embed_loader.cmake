# cmake -DBINARY=... -DOUTPUT=... -DNAME=... -DLENGTH=... -P embed_loader.cmake
file(READ ${BINARY} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
if(NOT byte_count EQUAL LENGTH)
    file(REMOVE ${BINARY})
    message(FATAL_ERROR "loader ${NAME} is ${byte_count} bytes long, it must be exactly ${LENGTH}")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
    "// Generated from ${NAME}.asm by the build; do not edit.\n"
    "#include \"loaders/loader_images.h\"\n"
    "const std::uint8_t ${NAME}_image[${LENGTH}] = {${bytes}};\n")
