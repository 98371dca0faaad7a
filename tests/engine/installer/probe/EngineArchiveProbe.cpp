// Prints where the studio takes its engine archives from when run as this program: the release
// archive's address on the first line, the code archive's on the second. The installer tests
// copy it elsewhere (as a moved or installed build folder would be) and run the copy.
#include <QCoreApplication>
#include <QTextStream>

#include "engine/installer/EngineInstaller.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const kelmora::EngineInstaller::Config config = kelmora::EngineInstaller::builtIn();
    QTextStream out(stdout);
    out << config.bundleURL.toString(QUrl::FullyEncoded) << '\n'
        << config.engineCodeURL.toString(QUrl::FullyEncoded) << '\n';
    return 0;
}
