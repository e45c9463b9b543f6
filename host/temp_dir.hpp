// A private temporary directory for the intermediate files, removed with all it holds.
#pragma once

#include <filesystem>

#include "host/deferred_signals.hpp"

namespace host {

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    deferred_signals signals_;
    std::filesystem::path path_;  // absolute, so that no program takes it for an option
};

}  // namespace host
