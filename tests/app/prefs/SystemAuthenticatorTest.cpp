// The system authentication for real: the probe runs the studio's PAM exchange under
// pam_wrapper, whose private service folder holds pam_matrix rules with a known user and
// password, so a right and a wrong password are checked without the machine's own set-up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Coro.h"
#include "app/prefs/SystemAuthenticator.h"

using namespace kelmora;

namespace {

const QString user = u"mia"_qs;
const QString password = u"s3cret pass"_qs;

// A service folder with the given service files, each holding pam_matrix rules for the user.
struct ServiceDir {
    QTemporaryDir dir;
    explicit ServiceDir(const QStringList& services) {
        const QString passdb = dir.filePath(u"passdb"_qs);
        QFile db(passdb);
        EXPECT_TRUE(db.open(QIODevice::WriteOnly));
        for (const QString& service : services)
            db.write((user + u':' + password + u':' + service + u'\n').toUtf8());
        db.close();
        for (const QString& service : services) {
            QFile f(dir.filePath(service));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            const QString module = QStringLiteral(KELMORA_PAM_MATRIX);
            f.write(u"auth required %1 passdb=%2\naccount required %1 passdb=%2\n"_qs
                        .arg(module, passdb)
                        .toUtf8());
        }
    }
};

struct ProbeResult {
    int exitCode = -1;
    QString output;
};

ProbeResult probe(const QString& serviceDir, const QString& answer) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LD_PRELOAD"_qs, QStringLiteral(KELMORA_PAM_WRAPPER));
    env.insert(u"PAM_WRAPPER"_qs, u"1"_qs);
    env.insert(u"PAM_WRAPPER_SERVICE_DIR"_qs, serviceDir);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KELMORA_PAM_PROBE), {serviceDir, user, answer});
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

}  // namespace

TEST(SystemAuthenticator, TheSystemsAnswerDecidesAndAMissingServiceIsUnavailable) {
    struct Case {
        QStringList services;
        QString answer;
        int exitCode;  // 0 authenticated, 1 refused, 2 unavailable
        bool asked;
    };
    const QList<Case> cases{
        {{u"kelmora-studio"_qs}, password, 0, true},
        {{u"kelmora-studio"_qs}, u"s3cret"_qs, 1, true},
        {{u"kelmora-studio"_qs}, u"--cancel"_qs, 1, true},
        // Without our service the rules of "login" apply.
        {{u"login"_qs}, password, 0, true},
        {{u"login"_qs}, u"wrong"_qs, 1, true},
        // No rules at all: nothing is asked and nothing opens.
        {{}, password, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.services.join(u',') + QStringLiteral(" / ") + c.answer).toStdString());
        ServiceDir dir(c.services);
        const ProbeResult r = probe(dir.dir.path(), c.answer);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output.toStdString();
        EXPECT_EQ(r.output.contains(u"ask hidden"_qs), c.asked) << r.output.toStdString();
    }
}

TEST(SystemAuthenticator, TheServiceInForceIsOursThenLogin) {
    QTemporaryDir dir;
    EXPECT_EQ(SystemAuthenticator::service(dir.path()), std::nullopt);
    QFile login(QDir(dir.path()).filePath(u"login"_qs));
    ASSERT_TRUE(login.open(QIODevice::WriteOnly));
    login.close();
    EXPECT_EQ(SystemAuthenticator::service(dir.path()), u"login"_qs);
    QFile ours(QDir(dir.path()).filePath(u"kelmora-studio"_qs));
    ASSERT_TRUE(ours.open(QIODevice::WriteOnly));
    ours.close();
    EXPECT_EQ(SystemAuthenticator::service(dir.path()), u"kelmora-studio"_qs);
}
