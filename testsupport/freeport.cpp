#include "freeport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int freeUdpPort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(where);
    bind(probe, reinterpret_cast<sockaddr *>(&where), sizeof(where));
    getsockname(probe, reinterpret_cast<sockaddr *>(&where), &size);
    close(probe);
    return ntohs(where.sin_port);
}
