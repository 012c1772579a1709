#include "ownports.h"

#include <chrono>
#include <map>
#include <mutex>

namespace ownports
{

namespace
{

using Clock = std::chrono::steady_clock;

// How long a closed listener's socket is taken to linger at most (about
// five seconds were seen).
constexpr std::chrono::seconds kLinger{20};

struct Port {
    int holders = 0;
    Clock::time_point releasedAt;
};

std::mutex mutex;
std::map<int, Port> ports; // (mutex)

} // namespace

void taken(int port)
{
    std::lock_guard<std::mutex> lock(mutex);
    ports[port].holders++;
}

void released(int port)
{
    std::lock_guard<std::mutex> lock(mutex);
    Port &p = ports[port];
    if (p.holders > 0)
        p.holders--;
    p.releasedAt = Clock::now();
}

bool heldHere(int port)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = ports.find(port);
    if (found == ports.end())
        return false;
    const Port &p = found->second;
    return p.holders > 0 || Clock::now() - p.releasedAt < kLinger;
}

} // namespace ownports
