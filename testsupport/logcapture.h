/*
 * Constructing a capture routes libobs log output into captured, destroying it reinstates previous
 * and previousParam, and every read goes through a locked copy.
 */
#pragma once

// Collects the libobs log lines written while it exists.

#include <mutex>
#include <string>
#include <vector>

#include <util/base.h>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    struct Line {
        int level;
        std::string text;
    };

    std::vector<Line> lines() const;
    bool contains(const std::string &text) const;
    bool contains(int level, const std::string &text) const;

private:
    static void handler(int level, const char *format, va_list args,
                        void *param);

    // Mutable so the const readers can lock it.
    mutable std::mutex mutex;
    std::vector<Line> captured;
    log_handler_t previous = nullptr;
    void *previousParam = nullptr;
};
