#include "board/report.hpp"

#include <cstdio>

#include "host/text.hpp"

namespace board {

namespace {

std::string hex(std::uint32_t v) { return '"' + host::hex32_lower(v) + '"'; }

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20 || b >= 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", b);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string state(const cpu_state& s) {
    std::string out = "{\"pc\": " + hex(s.pc) + ", \"gpr\": [";
    for (std::size_t i = 0; i < s.gpr.size(); ++i) out += (i ? ", " : "") + hex(s.gpr[i]);
    out += "], \"hi\": " + hex(s.hi) + ", \"lo\": " + hex(s.lo);
    out += ", \"a0\": " + hex(s.a(0)) + ", \"a1\": " + hex(s.a(1)) + ", \"a2\": " + hex(s.a(2)) +
           ", \"a3\": " + hex(s.a(3));
    out += ", \"sp\": " + hex(s.sp()) + ", \"ra\": " + hex(s.ra());
    out += ", \"status\": " + hex(s.status) + ", \"config\": " + hex(s.config) +
           ", \"cause\": " + hex(s.cause);
    out += ", \"count\": " + hex(s.count) + ", \"compare\": " + hex(s.compare);
    out += ", \"watchlo\": " + hex(s.watch_lo) + ", \"watchhi\": " + hex(s.watch_hi) + "}";
    return out;
}

std::string writes(const std::vector<write_outside>& list) {
    std::string out;
    for (const write_outside& w : list) {
        if (!out.empty()) out += ", ";
        out += "{\"address\": " + hex(w.address) + ", \"size\": " + std::to_string(w.size) +
               ", \"value\": " + hex(w.value) + ", \"pc\": " + hex(w.pc) + "}";
    }
    return "[" + out + "]";
}

template <class T, class F>
std::string optional_of(const std::optional<T>& v, F&& f) {
    return v ? f(*v) : std::string("null");
}

}  // namespace

std::string to_json(const result& r) {
    std::string j = "{\n";
    j += "  \"end\": \"" + std::string(to_string(r.end)) + "\",\n";
    j += "  \"exit_code\": " + std::to_string(exit_code(r)) + ",\n";
    j += "  \"console\": " + quoted(r.console) + ",\n";
    j += "  \"thr_stores\": " + std::to_string(r.thr_words.size()) + ",\n";
    j += "  \"lsr_reads\": " + std::to_string(r.lsr_reads) + ",\n";
    j += "  \"entry\": " + state(r.entry) + ",\n";
    j += "  \"run_loader_entry\": " + optional_of(r.run_loader_entry, state) + ",\n";
    j += "  \"kernel_entry\": " + optional_of(r.kernel_entry, state) + ",\n";
    j += "  \"final_state\": " + state(r.final_state) + ",\n";
    j += "  \"kernel_compare\": " +
         optional_of(r.kernel_compare,
                     [](const kernel_comparison& c) {
                         std::string s =
                             "{\"matches\": " + std::string(c.matches ? "true" : "false") +
                             ", \"expected_size\": " + std::to_string(c.expected_size) +
                             ", \"length_checked\": " + (c.length_checked ? "true" : "false");
                         if (!c.matches)
                             s += ", \"first_difference\": " + std::to_string(c.offset) +
                                  ", \"expected\": " + std::to_string(c.expected) +
                                  ", \"actual\": " + std::to_string(c.actual);
                         return s + "}";
                     }) +
         ",\n";
    j += "  \"cache_events\": " + std::to_string(r.cache_events.size()) + ",\n";
    j += "  \"cache_runs\": [";
    const auto runs = cache_runs(r.cache_events);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& run = runs[i];
        j += std::string(i ? "," : "") + "\n    {\"first\": " + hex(run.first) +
             ", \"last\": " + hex(run.last) + ", \"lines\": " + std::to_string(run.lines) +
             ", \"ops\": [";
        for (std::size_t k = 0; k < run.ops.size(); ++k)
            j += (k ? ", " : "") + std::to_string(run.ops[k]);
        j += "], \"event_index\": " + std::to_string(run.event_index) + "}";
    }
    j += runs.empty() ? "],\n" : "\n  ],\n";
    j += "  \"syncs\": [";
    const auto syncs = sync_marks(r.cache_events);
    for (std::size_t i = 0; i < syncs.size(); ++i)
        j += std::string(i ? ", " : "") + "{\"pc\": " + hex(syncs[i].pc) +
             ", \"stype\": " + std::to_string(syncs[i].stype) +
             ", \"event_index\": " + std::to_string(syncs[i].event_index) +
             ", \"after_runs\": " + std::to_string(syncs[i].runs_before) + "}";
    j += "],\n";
    j += "  \"writes_checked\": " + std::string(r.layout ? "true" : "false") + ",\n";
    j += "  \"writes_outside\": " + (r.layout ? writes(r.writes_outside) : "null") + ",\n";
    j += "  \"writes_outside_total\": " +
         (r.layout ? std::to_string(r.writes_outside_total) : "null") + ",\n";
    j += "  \"halt\": " +
         optional_of(r.halt_pc, [](std::uint32_t pc) { return "{\"pc\": " + hex(pc) + "}"; }) +
         ",\n";
    j += "  \"fault\": " +
         optional_of(r.fault,
                     [](const fault_info& f) {
                         return "{\"what\": " + quoted(f.what) +
                                ", \"address\": " + (f.has_address ? hex(f.address) : "null") +
                                ", \"pc\": " + hex(f.pc) + "}";
                     }) +
         ",\n";
    j += "  \"instructions\": " +
         optional_of(r.instructions,
                     [](const instruction_counts& c) {
                         auto n = [](const std::optional<std::uint64_t>& v) {
                             return v ? std::to_string(*v) : std::string("null");
                         };
                         return "{\"total\": " + std::to_string(c.total) +
                                ", \"to_run_loader\": " + n(c.to_run_loader) +
                                ", \"to_kernel\": " + n(c.to_kernel) + "}";
                     }) +
         ",\n";
    j += "  \"layout\": " +
         optional_of(r.layout,
                     [](const loader_layout& l) {
                         return "{\"startup\": " + hex(l.startup) +
                                ", \"run_loader\": " + hex(l.run_loader) +
                                ", \"stream_start\": " + hex(l.stream_start) +
                                ", \"image_end\": " + hex(l.image_end) +
                                ", \"static_data_start\": " + hex(l.static_data_start) +
                                ", \"static_data_end\": " + hex(l.static_data_end) +
                                ", \"stack_top\": " + hex(l.stack_top) +
                                ", \"probability_table\": " + hex(l.probability_table) +
                                ", \"properties\": " + std::to_string(l.properties) +
                                ", \"unpacked_size\": " + std::to_string(l.unpacked_size) +
                                ", \"kernel_end\": " + hex(l.kernel_end) +
                                ", \"table_end\": " + hex(l.table_end) + "}";
                     }) +
         ",\n";
    char secs[64];
    std::snprintf(secs, sizeof secs, "%.6f", r.seconds);
    j += "  \"seconds\": " + std::string(secs) + ",\n";
    std::string ips = "null";
    if (r.instructions && r.seconds > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", double(r.instructions->total) / r.seconds);
        ips = buf;
    }
    j += "  \"instructions_per_second\": " + ips + "\n}\n";
    return j;
}

}  // namespace board
