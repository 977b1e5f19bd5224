#pragma once
// The program's version: the package's, from the build.

namespace bv::util {

/// "0.1.0": the same for the package, the help window and `bvctl --version`.
const char* ProgramVersion();

} // namespace bv::util
