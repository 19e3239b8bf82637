// The version and the source revision of this build (generated at build time by cmake/Revision.cmake).
#pragma once

extern const char* const kCatjarVersion;  // the project version, e.g. "0.1.0"
extern const char* const kCatjarRevision; // `git describe` of the source tree, "-dirty" when edited
