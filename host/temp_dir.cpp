#include "host/temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "host/tool_error.hpp"

namespace host {

temp_dir::temp_dir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = std::filesystem::absolute(base / "lumaret-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr)
        throw tool_error("cannot create a temporary directory in '" + base.string() +
                         "': " + std::strerror(errno));
    path_ = name;
}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace host
