/*
 * Turns the command line into a request and a finished run into text. parse_command_line() fills
 * the board's options from left to right, reads the named files on the way and throws at the first
 * error, so the caller gets either a complete request or none. Once the image is read too, the
 * report's path is checked against all inputs. summary() works on the result alone and adds a line
 * for each observation that is present, saying so where a check was not made.
 */
#include "board/cli.hpp"

#include <cstdio>

#include "host/text.hpp"

namespace board {

const char* const cli_usage =
    "usage: lumaret-board IMAGE [options]\n"
    "Boots IMAGE (ELF32 big-endian MIPS) on the emulated board: the firmware places its PT_LOAD\n"
    "segments and enters it in kernel mode; the console goes to stdout, a summary to stderr.\n"
    "  --args A0 A1 A2 A3     boot arguments (default 0x12345678 0x9abcdef0 0x0f1e2d3c "
    "0xa5a55a5a)\n"
    "  --ram BYTES            RAM from physical 0 (default 64 MiB)\n"
    "  --enter ADDR           place the one segment at this KSEG0 address and enter there\n"
    "  --status WORD          CP0 Status at the entry (default 0x00400004)\n"
    "  --config WORD          CP0 Config at the entry (default: the core's reset value)\n"
    "  --symbols LOADER_ELF   IMAGE's linked loader; without it the loader's writes and the\n"
    "                         kernel's length are not checked\n"
    "  --expect-kernel FILE   compare the kernel at its entry with FILE (exit 5 on a difference)\n"
    "  --run-kernel           let the kernel run until it halts\n"
    "  --budget N             stop after N instructions (exit 4)\n"
    "  --count-instructions   count the instructions executed\n"
    "  --report FILE.json     write the observations as JSON\n"
    "Exit codes: 0 kernel entered, 1 halted before the kernel, 2 bad input or usage, 3 fault,\n"
    "4 budget used up, 5 kernel entered with bytes that differ from --expect-kernel,\n"
    "6 kernel entered after writes outside the loader's regions.\n";

cli_request parse_command_line(const std::vector<std::string>& args) {
    cli_request req;
    std::optional<std::string> image;
    // Every file read is noted here, so that the report can be refused if it would replace one of
    // them.
    std::vector<host::named_path> inputs;
    const auto read_input = [&](const std::string& path, const std::string& what) {
        inputs.push_back({what, path});
        return host::read_file_image(path, what);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the value, so the loop does not take it for an argument of its own. a
        // still refers to the option and names it in the messages. Whatever follows is taken, even
        // if it begins with a dash.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw host::tool_error(a + ": needs a value");
            return args[++i];
        };
        // Returns at once, so help needs no IMAGE and later arguments are not looked at. Errors in
        // earlier arguments have already been thrown.
        if (a == "--help" || a == "-h") {
            req.help = true;
            return req;
        } else if (a == "--args") {
            // Calls value() once for each of the four words; with fewer left, the error names
            // --args.
            for (auto& w : req.opts.args) w = host::parse_u32(a, value());
        } else if (a == "--ram") {
            req.opts.ram_bytes = host::parse_u32(a, value());
        } else if (a == "--enter") {
            req.opts.enter = host::parse_u32(a, value());
        } else if (a == "--status") {
            req.opts.status = host::parse_u32(a, value());
        } else if (a == "--config") {
            req.opts.config = host::parse_u32(a, value());
        } else if (a == "--symbols") {
            req.opts.symbols = read_input(value(), "symbols");
        } else if (a == "--expect-kernel") {
            req.opts.expected_kernel = read_input(value(), "expected kernel");
        } else if (a == "--run-kernel") {
            req.opts.run_kernel = true;
        } else if (a == "--budget") {
            req.opts.budget = host::parse_u64(a, value());
            // In the options 0 stands for no limit, so accepting it here would mean the opposite
            // of a tiny budget.
            if (req.opts.budget == 0) throw host::tool_error("--budget: must be at least 1");
        } else if (a == "--count-instructions") {
            req.opts.count_instructions = true;
        } else if (a == "--report") {
            // Only stored for now, because inputs named later on the line are not known yet.
            req.report = {"report", value()};
        } else if (a.starts_with("-")) {
            // Tested after all known options and before the image, so an image path that begins
            // with a dash has to be written as ./-name.
            throw host::tool_error(a + ": unknown option");
        } else if (image) {
            throw host::tool_error(a + ": only one IMAGE may be given");
        } else {
            image = a;
        }
    }
    if (!image) throw host::tool_error("no IMAGE given");
    // Read only after the loop, so a usage error anywhere on the line is reported before a problem
    // with the image.
    req.opts.image = read_input(*image, "image");
    if (req.report) host::check_output(*req.report, inputs);
    return req;
}

std::string summary(const result& r) {
    std::string s;
    char buf[256];
    auto line = [&](const char* fmt, auto... v) {
        // The buffer is shared by all lines, and snprintf cuts a text at 255 characters. Text is
        // therefore appended to s at once, before the next call overwrites it.
        std::snprintf(buf, sizeof buf, fmt, v...);
        s += buf;
    };
    line("board: end %s (exit %d)\n", to_string(r.end), exit_code(r));
    if (r.halt_pc) line("board: halted at 0x%08x\n", *r.halt_pc);
    // An address is printed only if the fault has one; a plain 0 would look like an access to
    // address 0.
    if (r.fault) {
        if (r.fault->has_address)
            line("board: fault: %s 0x%08x at pc 0x%08x\n", r.fault->what.c_str(), r.fault->address,
                 r.fault->pc);
        else
            line("board: fault: %s at pc 0x%08x\n", r.fault->what.c_str(), r.fault->pc);
    }
    if (r.run_loader_entry) line("board: run_loader entered at 0x%08x\n", r.run_loader_entry->pc);
    if (r.kernel_entry) {
        const auto& k = *r.kernel_entry;
        line("board: kernel entered at 0x%08x: a0 %08x a1 %08x a2 %08x a3 %08x status %08x config "
             "%08x\n",
             k.pc, k.a(0), k.a(1), k.a(2), k.a(3), k.status, k.config);
    }
    if (r.kernel_compare) {
        const auto& c = *r.kernel_compare;
        // The order of the cases matters. A full match needs the length checked as well; without
        // that only the bytes compared are vouched for. A side with -1 has run out of bytes, which
        // is reported as a length difference, and reading the layout there relies on
        // length_checked being set only when symbols were given. Everything else is a differing
        // byte at the offset.
        if (c.matches && c.length_checked)
            line("board: kernel matches the expected %zu bytes\n", c.expected_size);
        else if (c.matches)
            line("board: the %zu bytes compared are as expected; the kernel's length was not "
                 "checked (needs --symbols)\n",
                 c.expected_size);
        else if (c.length_checked && (c.expected < 0 || c.actual < 0))
            line("board: kernel differs in length: %zu bytes expected, the stream's header says "
                 "%u\n",
                 c.expected_size, r.layout->unpacked_size);
        else
            line("board: kernel differs from the expected bytes at offset %zu (expected %d, found "
                 "%d)\n",
                 c.offset, c.expected, c.actual);
    } else if (r.kernel_entry) {
        s += "board: the kernel's bytes were not checked (needs --expect-kernel)\n";
    }
    // Has no line break: one of the two branches below finishes the line.
    line("board: %zu cache/sync events, ", r.cache_events.size());
    if (r.layout)
        s += std::to_string(r.writes_outside_total) + " writes outside the loader's regions\n";
    else
        s += "the loader's writes were not checked (needs --symbols)\n";
    // The list is capped, which is why the number above comes from the separate total, but its
    // first entry is still the first stray write.
    if (!r.writes_outside.empty())
        line("board: the first of them: to 0x%08x at pc 0x%08x\n", r.writes_outside[0].address,
             r.writes_outside[0].pc);
    if (r.instructions) {
        // A run too short for the clock gives 0.0 instead of a division by zero. 50,000,000
        // instructions in 2 s print as 25.0.
        line("board: %llu instructions in %.3f s (%.1f million per second)\n",
             static_cast<unsigned long long>(r.instructions->total), r.seconds,
             r.seconds > 0 ? double(r.instructions->total) / r.seconds / 1e6 : 0.0);
    } else {
        line("board: %.3f s of emulation\n", r.seconds);
    }
    return s;
}

}  // namespace board
