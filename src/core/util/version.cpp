/*
 * Hands out the version string that the build defines as BV_VERSION.
 */
#include "util/version.h"

namespace bv::util {

const char* ProgramVersion()
{
    return BV_VERSION;
}

} // namespace bv::util
