// The error type of the host tools: a message that names the file or option at fault and says
// what is wrong. main() prints it and exits non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

class tool_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A wrong command line: the message is followed by a hint to --help, exit code 2.
class usage_error : public tool_error {
public:
    using tool_error::tool_error;
};

}  // namespace host
