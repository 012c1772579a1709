#pragma once

#include <stdexcept>

// A start-up step failed. The message is shown to the operator as it stands
// and ends the program with exit code -1.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
