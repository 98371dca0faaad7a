// Runs the studio's system authentication once and reports the outcome in its exit status
// (0 authenticated, 1 refused, 2 unavailable) and the questions it was asked on stdout.
//
//     prefs-pam-probe <service folder> <user> <answer | --cancel>
//
// The prefs tests start it under pam_wrapper, whose private service folder replaces the
// system's.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "app/prefs/SystemAuthenticator.h"

using kelmora::SystemAuthenticator;

namespace {

QCoro::Task<> probe(SystemAuthenticator& auth) {
    const SystemAuthenticator::Outcome outcome = co_await auth.authenticate();
    QCoreApplication::exit(outcome == SystemAuthenticator::Outcome::authenticated ? 0
                           : outcome == SystemAuthenticator::Outcome::refused     ? 1
                                                                                  : 2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) return 64;
    const QString answer = args.at(3);
    SystemAuthenticator::Options options;
    options.serviceDir = args.at(1);
    options.user = args.at(2);
    SystemAuthenticator auth(
        [answer](const QString& message, bool echo, SystemAuthenticator::Reply reply) {
            std::printf("ask %s %s\n", echo ? "echo" : "hidden", qPrintable(message));
            std::fflush(stdout);
            // Answer later, from the event loop, as a window would.
            QTimer::singleShot(0, [answer, reply] {
                if (answer == QLatin1String("--cancel"))
                    reply(std::nullopt);
                else
                    reply(answer);
            });
        },
        [](const QString& line) { std::printf("info %s\n", qPrintable(line)); }, options);
    QTimer::singleShot(0, [&auth] { probe(auth); });
    return app.exec();
}
