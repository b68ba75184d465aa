// One fuzz input for the save reader: whatever the bytes, reading must end in a record or an
// error that names a byte offset, and a record that was read must survive writing and reading
// again unchanged (the written bytes are a fixed point).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hf::test {

/// Empty when the input behaved; otherwise what went wrong.
std::string CheckSaveBytes(const uint8_t* data, size_t size);

}  // namespace hf::test
