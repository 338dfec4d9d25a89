#pragma once
#include <cstdint>

namespace Tw {

// The position a bounded stream of the given size moves to on Seek: from the
// start a negative offset gives 0 and one beyond the end the size; from the
// current position moves stop at 0 and at the size; from the end a
// non-negative offset gives the size and a negative one size + offset, at
// least 0; any other origin keeps the position.
inline uint32_t ComputeSeekPosition(uint32_t position, uint32_t size, int32_t offset, int32_t origin) {
    const int64_t target = origin == 0   ? offset
                           : origin == 1 ? int64_t{position} + offset
                           : origin == 2 ? (offset >= 0 ? int64_t{size} : int64_t{size} + offset)
                                         : int64_t{position};
    if (target < 0) return 0;
    return target > int64_t{size} ? size : static_cast<uint32_t>(target);
}

}  // namespace Tw
