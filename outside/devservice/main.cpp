// The development account service: serves every endpoint the program uses
// on 127.0.0.1, with a demo account and sample materials.
//
//   devservice [--port N] [--data DIR] [--media DIR] [--catalogue demo|wide]
//
// Prints the port it listens on as its first line of output.

#include "accountservice.h"
#include "samplemedia.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

#include <sys/prctl.h>
#include <csignal>

// Each early exit returns 1 with a message on stderr: the sample media cannot be made, the
// catalogue is unknown, or no port can be bound. Otherwise the event loop runs until the process
// is ended.
int main(int argc, char **argv)
{
    // A service started for a test or a run ends with whoever started it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port, 0 for any free one."),
                            QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption data(
        QStringLiteral("data"), QStringLiteral("Folder for the sample media and issued tokens."),
        QStringLiteral("DIR"),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
            QStringLiteral("/corvane-devservice"));
    QCommandLineOption media(QStringLiteral("media"),
                             QStringLiteral("Folder for the sample media (default: DIR/media)."),
                             QStringLiteral("DIR"));
    QCommandLineOption catalogue(
        QStringLiteral("catalogue"),
        QStringLiteral("The account's categories and files: demo (default) or wide "
                       "(category ids 65, 321 and 300)."),
        QStringLiteral("NAME"), QStringLiteral("demo"));
    parser.addOption(catalogue);
    parser.addOption(port);
    parser.addOption(data);
    parser.addOption(media);
    // Handles --help and unknown options itself, exiting before any folder is touched.
    parser.process(app);

    const QString folder = parser.value(data);
    QDir().mkpath(folder);
    // Without --media the samples sit inside the data folder, so a fresh --data folder makes them
    // again.
    const QString mediaFolder =
        parser.isSet(media) ? parser.value(media) : folder + QStringLiteral("/media");
    if (!samplemedia::ensure(mediaFolder))
        return 1;

    // The handler below captures service by reference. service is declared before server, so it
    // outlives the server and every request that server passes on.
    AccountService service(folder, mediaFolder);
    if (!service.useCatalogue(parser.value(catalogue))) {
        fprintf(stderr, "devservice: unknown catalogue %s\n", qPrintable(parser.value(catalogue)));
        return 1;
    }
    HttpServer server([&service](const HttpRequest &request,
                                 std::shared_ptr<HttpResponder> responder) {
        service.handle(request, std::move(responder));
    });
    // Text that is not a number converts to 0, which asks for any free port.
    const quint16 chosen = server.listen(quint16(parser.value(port).toUInt()));
    if (!chosen) {
        fprintf(stderr, "devservice: cannot listen on 127.0.0.1:%s\n",
                qPrintable(parser.value(port)));
        return 1;
    }
    printf("%u\n", unsigned(chosen));
    fprintf(stderr,
            "devservice: http://127.0.0.1:%u (demo account %s, password %s; second account "
            "%s, password %s)\n",
            unsigned(chosen), AccountService::demoAccount, AccountService::demoPassword,
            AccountService::secondAccount, AccountService::secondPassword);
    fflush(stdout);
    return app.exec();
}
