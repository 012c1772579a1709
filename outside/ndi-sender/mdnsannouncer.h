#pragma once

// Announces a sender on the local network by mDNS (service type
// "_srt._udp", the sender's name as the service name, its port, and TXT
// records for the stream's format) through the Avahi daemon. Without a
// daemon nothing is announced and one info line says so.

#include <string>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

class MdnsAnnouncer {
public:
    MdnsAnnouncer(const std::string &name, int port);
    ~MdnsAnnouncer(); // withdraws the announcement

    MdnsAnnouncer(const MdnsAnnouncer &) = delete;
    MdnsAnnouncer &operator=(const MdnsAnnouncer &) = delete;

    static constexpr const char *kServiceType = "_srt._udp";

private:
    static void clientChanged(AvahiClient *client, int state, void *self);
    static void groupChanged(AvahiEntryGroup *group, int state, void *self);
    void publish(AvahiClient *client);

    std::string name; // changes on a name collision
    const int port;
    AvahiThreadedPoll *poll = nullptr;
    AvahiClient *client = nullptr;
    AvahiEntryGroup *group = nullptr; // on the poll thread
};
