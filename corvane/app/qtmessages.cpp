#include "qtmessages.h"

#include <QString>

#include <util/base.h>

namespace {

// The log level for a Qt message type; 0 when the message is dropped.
int logLevelForQtMessage(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
    case QtFatalMsg:
        return LOG_ERROR;
    case QtDebugMsg:
    case QtInfoMsg:
        break;
    }
    return 0;
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext &,
                      const QString &message)
{
    const int level = logLevelForQtMessage(type);
    if (level != 0)
        blog(level, "%s", message.toUtf8().constData());
}

} // namespace

void installQtMessageHandler()
{
    qInstallMessageHandler(qtMessageHandler);
}
