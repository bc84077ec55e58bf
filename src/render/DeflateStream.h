#pragma once

#include <cstddef>
#include <cstdint>

namespace pallimar {

// Independently compressed raw deflate streams become one stream when every one but the last is made
// non-final and ends on a byte boundary (the same shape a zlib "full flush" leaves).

// Rewrites the complete raw deflate stream in data[0, size) so that its final block is not final, and
// appends an empty stored block that ends on a byte boundary. The buffer must have 5 bytes of room after
// `size`. Returns the new size, or 0 when the data is not a well-formed deflate stream.
std::size_t makeJoinable(std::uint8_t* data, std::size_t size);

// The Adler-32 of A followed by B, from adler32(A), adler32(B) and the length of B.
std::uint32_t adler32Combine(std::uint32_t adlerA, std::uint32_t adlerB, std::uint64_t lengthB);

} // namespace pallimar
