# Writes INPUT's text into OUTPUT as the C++ string NAME, so that the data ships inside the
# program and needs no path at run time.
file(READ "${INPUT}" text)
if(text MATCHES "\\)embedded\"")
    message(FATAL_ERROR "${INPUT} holds the raw string's delimiter")
endif()
file(WRITE "${OUTPUT}.new" "// Generated from ${INPUT}; edit that file.\n"
    "#include <string_view>\n"
    "namespace quorvals {\n"
    "extern const std::string_view ${NAME};\n"
    "const std::string_view ${NAME} = R\"embedded(${text})embedded\";\n"
    "} // namespace quorvals\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
