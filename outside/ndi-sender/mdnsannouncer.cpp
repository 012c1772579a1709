/*
 * Announces the sender by mDNS through Avahi. The constructor starts a threaded poll and a client,
 * and the client's state callback publishes the service once the client is running. The entry
 * group's callback logs success, or on a name collision renames the service and publishes it
 * again. The callbacks run on the poll thread. If the poll or the client can't be made, poll is
 * left null and the destructor does nothing.
 */
#include "mdnsannouncer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <util/base.h>

MdnsAnnouncer::MdnsAnnouncer(const std::string &name, int port) : name(name), port(port)
{
    // Without a poll the object stays inert, and the destructor returns at once.
    poll = avahi_threaded_poll_new();
    if (!poll)
        return;
    int error = 0;
    client = avahi_client_new(
        avahi_threaded_poll_get(poll), AvahiClientFlags(0),
        [](AvahiClient *c, AvahiClientState state, void *self) {
            clientChanged(c, int(state), self);
        },
        this, &error);
    if (!client) {
        blog(LOG_INFO, "[ndi-sender] '%s': not announced by mDNS (%s)", name.c_str(),
             avahi_strerror(error));
        avahi_threaded_poll_free(poll);
        poll = nullptr;
        return;
    }
    // Started only once the client exists, so from here on the callbacks run on the poll thread.
    avahi_threaded_poll_start(poll);
}

MdnsAnnouncer::~MdnsAnnouncer()
{
    if (!poll)
        return;
    // Stopping the poll thread first keeps callbacks from touching this object while it is torn
    // down.
    avahi_threaded_poll_stop(poll);
    if (client)
        avahi_client_free(client); // frees the group too
    avahi_threaded_poll_free(poll);
}

void MdnsAnnouncer::clientChanged(AvahiClient *client, int state, void *data)
{
    // data is the this passed to avahi_client_new.
    auto *self = static_cast<MdnsAnnouncer *>(data);
    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        self->publish(client);
        break;
    case AVAHI_CLIENT_S_COLLISION:
    // The entry is withdrawn here; when the client reaches RUNNING again, publish adds it back.
    case AVAHI_CLIENT_S_REGISTERING:
        if (self->group)
            avahi_entry_group_reset(self->group);
        break;
    case AVAHI_CLIENT_FAILURE:
        blog(LOG_INFO, "[ndi-sender] '%s': mDNS announcement ended (%s)",
             self->name.c_str(), avahi_strerror(avahi_client_errno(client)));
        break;
    default:
        break;
    }
}

void MdnsAnnouncer::groupChanged(AvahiEntryGroup *group, int state, void *data)
{
    auto *self = static_cast<MdnsAnnouncer *>(data);
    switch (AvahiEntryGroupState(state)) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        blog(LOG_INFO, "[ndi-sender] announced by mDNS as '%s' (%s, port %d)",
             self->name.c_str(), kServiceType, self->port);
        break;
    case AVAHI_ENTRY_GROUP_COLLISION: {
        char *other = avahi_alternative_service_name(self->name.c_str());
        blog(LOG_INFO, "[ndi-sender] the mDNS name '%s' is in use; trying '%s'",
             self->name.c_str(), other);
        // Copied into name before avahi_free releases Avahi's string.
        self->name = other;
        avahi_free(other);
        self->publish(avahi_entry_group_get_client(group));
        break;
    }
    case AVAHI_ENTRY_GROUP_FAILURE:
        blog(LOG_WARNING, "[ndi-sender] '%s': mDNS announcement failed (%s)",
             self->name.c_str(),
             avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
        break;
    default:
        break;
    }
}

void MdnsAnnouncer::publish(AvahiClient *client)
{
    // The group is made once and reused; the reset below clears any earlier entry, so a renamed
    // service replaces the old one.
    if (!group) {
        group = avahi_entry_group_new(
            client,
            [](AvahiEntryGroup *g, AvahiEntryGroupState state, void *self) {
                groupChanged(g, int(state), self);
            },
            this);
        if (!group)
            return;
    }
    avahi_entry_group_reset(group);
    const int result = avahi_entry_group_add_service(
        group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name.c_str(),
        kServiceType, nullptr, nullptr, uint16_t(port), "format=mpegts", "video=h264",
        "audio=aac", nullptr);
    // The commit is tried only if adding the service succeeded.
    if (result < 0 || avahi_entry_group_commit(group) < 0)
        blog(LOG_WARNING, "[ndi-sender] '%s': mDNS announcement refused (%s)", name.c_str(),
             avahi_strerror(result));
}
