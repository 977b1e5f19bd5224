#pragma once
// Text from outside (a user's value, a file name) shown on a terminal.

#include <string>
#include <string_view>

namespace bv::util {

/// `text` with what a terminal would act on shown instead: control characters (C0, DEL and C1) as
/// \xNN or \uNNNN, and bytes that are not UTF-8 as \xNN. Everything else, backslashes included,
/// is kept, so plain text reads as it was given.
[[nodiscard]] std::string ForTerminal(std::string_view text);

} // namespace bv::util
