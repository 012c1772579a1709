/*
 * Reads resident memory from the VmRSS line of /proc/<pid>/status.
 */
#include "processmemory.h"

#include <QByteArray>
#include <QFile>

#include <unistd.h>

long residentKb()
{
    return residentKb(getpid());
}

long residentKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}
