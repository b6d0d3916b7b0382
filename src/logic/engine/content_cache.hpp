// The content cache of a validate run: a file result's Path (relative, forward
// slashes) to the bytes the structural validation read for that file. Filled by
// the validate loop, read by the dispatcher and the batch rules.
#pragma once

#include <string>
#include <unordered_map>

namespace valmoro::logic {

using ContentCacheMap = std::unordered_map<std::string, std::string>;

}  // namespace valmoro::logic
