# Writes OUT, a source file with the version and the git revision of SOURCE_DIR, at every build;
# the file is rewritten only when its text changes, so an unchanged tree relinks nothing.
# CATJAR_REVISION in the environment wins (a build from a tarball has no git).
if(DEFINED ENV{CATJAR_REVISION} AND NOT "$ENV{CATJAR_REVISION}" STREQUAL "")
    set(revision "$ENV{CATJAR_REVISION}")
else()
    execute_process(COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
                    OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR revision STREQUAL "")
        set(revision "unknown")
    endif()
endif()
string(CONCAT text "// Generated at build time: the version and source revision this binary was built from.\n"
       "#include \"app/Version.h\"\n"
       "const char* const kCatjarVersion = \"${VERSION}\";\n"
       "const char* const kCatjarRevision = \"${revision}\";\n")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUT}" "${text}")
endif()
