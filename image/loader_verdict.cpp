#include "image/loader_verdict.hpp"

#include <vector>

#include "boot/memory_map.hpp"
#include "host/loader_header.hpp"
#include "lzma/lzma_decode.hpp"
#include "lzma/lzma_model.hpp"

namespace mkimage {
namespace {

decode_result decode(const host::loader_header& header) {
    decoder_setup_record setup = header.setup;
    std::vector<uint32_t> table(lzma_model::table_cells(setup.lc + setup.lp));
    setup.table_address = table.data();
    std::vector<uint8_t> kernel(header.unpacked_size);
    const uint8_t* const start = header.coded_data.data();
    return lzma_decode(setup, start, start + header.coded_data.size(), kernel.data(),
                       header.unpacked_size);
}

}  // namespace

std::optional<std::string> loader_objection(std::span<const uint8_t> stream) {
    const auto header = host::read_loader_header(stream);
    if (!header) {
        return "the header is cut short or its properties byte is not valid: the loader will halt "
               "with \"Incorrect LZMA stream properties!\"";
    }
    if (!memory_map::kernel_size_allowed(header->unpacked_size)) {
        return "unpacked size " + std::to_string(header->unpacked_size) +
               " (the low 32 bits of the header's size) is not within 1 to " +
               std::to_string(memory_map::kernel_size_limit) +
               ": the loader will halt with \"Incorrect kernel size!\"";
    }
    if (decode(*header) != decode_result::success)
        return "the coded data is cut short or corrupt: the loader will halt with \"data error!\"";
    return std::nullopt;
}

}  // namespace mkimage
