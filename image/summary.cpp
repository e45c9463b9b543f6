/*
 * Formats a finished build's figures as rows of label and text on the given output stream.
 * print_summary builds each row's text with the small helpers and passes it to line, which aligns
 * it. Empty optionals in the record drop a row or change its wording; the sizes and addresses are
 * printed as the record holds them.
 */
#include "image/summary.hpp"

#include <cstdio>
#include <string>

#include "boot/memory_map.hpp"
#include "host/text.hpp"

namespace mkimage {
namespace {

// Pads the label to 19 columns, so "kernel" gets 13 spaces and the texts line up. The buffer holds
// 23 characters; snprintf would cut a longer label.
void line(std::ostream& out, const char* label, const std::string& text) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%-19s", label);
    out << buf << text << '\n';
}

std::string bytes(uint64_t n) { return std::to_string(n) + " bytes"; }

// The raw properties byte and both sizes come from the header, so they print even when accepted is
// empty and no lc, lp and pb can be shown.
std::string properties(const header_fields& h, const std::optional<literal_settings>& accepted) {
    std::string s = "properties " + host::hex(h.properties);
    if (accepted) {
        const literal_settings& l = *accepted;
        s += " (lc " + std::to_string(l.lc) + ", lp " + std::to_string(l.lp) + ", pb " +
             std::to_string(l.pb) + ")";
    } else {
        s += " (not a valid properties byte)";
    }
    return s + ", dictionary " + bytes(h.dictionary_size) + ", unpacked size " +
           bytes(h.unpacked_size);
}

}  // namespace

void print_summary(std::ostream& out, const build_summary& s) {
    if (s.kernel) line(out, "kernel", bytes(s.kernel_size) + " from " + host::quoted(*s.kernel));

    std::string stream = bytes(s.stream_size);
    if (s.stream) stream += " from " + host::quoted(*s.stream) + ", linked as it is";
    if (s.header)
        stream += "; " + properties(*s.header, s.literal);
    else
        stream += "; shorter than its header";
    // Said only when a kernel was given; a stream linked as it is gets no statement about a
    // marker.
    if (s.kernel) stream += ", no end marker";
    line(out, "stream", stream);
    if (s.compression_seconds) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f s", *s.compression_seconds);
        line(out, "compression time", buf);
    }

    line(out, "image", bytes(s.image_size) + " (" + host::hex(s.image_size) + ")");
    line(out, "stream start", host::hex32(s.layout.stream_start));
    line(out, "image end", host::hex32(s.layout.image_end));
    line(out, "static data start", host::hex32(s.layout.static_data_start));
    line(out, "stack top", host::hex32(s.layout.stack_top));
    // table_bytes is dereferenced only in this branch. Without it, the header's presence selects
    // which of the two reasons is printed.
    if (s.need.table_bytes)
        line(out, "probability_table",
             host::hex32(s.layout.probability_table) + " to " + host::hex32(s.need.end) + " (" +
                 bytes(*s.need.table_bytes) + ")");
    else
        line(out, "probability_table",
             s.header ? "none: the loader refuses the stream's properties"
                      : "none: the stream is shorter than its header");
    // need.end is printed here with or without a table; when there is one, the same address closes
    // the table's range above.
    line(out, "RAM needed",
         bytes(s.need.ram_bytes) + " (" + host::hex(s.need.ram_bytes) +
             ") from physical 0, up to " + host::hex32(s.need.end));
    line(out, "boot image", host::quoted(s.output) + ", " + bytes(s.output_size));
    if (s.loader_elf) line(out, "loader ELF", host::quoted(*s.loader_elf));
}

}  // namespace mkimage
