// lumaret-board: boots an image on the emulated board.
#include <cstdio>
#include <exception>

#include "board/cli.hpp"
#include "board/report.hpp"

int main(int argc, char** argv) {
    try {
        auto req = board::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
        if (req.help) {
            std::fputs(board::cli_usage, stdout);
            return 0;
        }
        req.opts.on_console = [](char character) {
            std::putchar(character);
            std::fflush(stdout);
        };
        const board::result r = board::run(req.opts);
        std::fputs(board::summary(r).c_str(), stderr);
        if (req.report) {
            const std::string json = board::to_json(r);
            host::write_file(*req.report, std::vector<std::uint8_t>(json.begin(), json.end()));
        }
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
