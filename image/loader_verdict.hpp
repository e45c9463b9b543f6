// What the loader will do with a stream, found by running its own routines on the host.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mkimage {

// Why the loader will halt; nullopt when it will start the kernel.
std::optional<std::string> loader_objection(std::span<const uint8_t> stream);

}  // namespace mkimage
