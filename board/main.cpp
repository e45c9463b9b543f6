// lumaret-board: boots an image on the emulated board.
#include <cstdio>
#include <exception>

#include "board/cli.hpp"
#include "board/report.hpp"

int main(int argc, char** argv) {
    try {
        const auto req = board::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
        if (req.help) {
            std::fputs(board::cli_usage, stdout);
            return 0;
        }
        const board::result r = board::run(req.opts);
        std::fwrite(r.console.data(), 1, r.console.size(), stdout);
        std::fflush(stdout);
        std::fputs(board::summary(r).c_str(), stderr);
        if (req.report) board::write_text_file(*req.report, board::to_json(r));
        return board::exit_code(r);
    } catch (const host::tool_error& e) {
        std::fprintf(stderr, "lumaret-board: %s\n", e.what());
        std::fputs("run lumaret-board --help for the usage\n", stderr);
        return board::exit_bad_input;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumaret-board: %s\n", e.what());
        return 3;
    }
}
