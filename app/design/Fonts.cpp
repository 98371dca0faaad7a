#include "Fonts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <future>

#include <fontconfig/fontconfig.h>

#include "kit/WorkPool.h"

namespace kelmora {
namespace {

struct LoadState {
    bool attempted = false;
    QString text;
    QString icons;
    QString emoji;
};

LoadState& state() {
    static LoadState s;
    return s;
}

// The warm-up started by Fonts::warmUp(); waited for before the font database is first used.
std::future<void>& warming() {
    static std::future<void> f;
    return f;
}

// Finds a font file by name: first in the known package folders, then anywhere below them.
QString findFontFile(const QString& fileName) {
    const QStringList dirs = Fonts::searchDirs();
    for (const QString& dir : dirs) {
        const QString direct = QDir(dir).filePath(fileName);
        if (QFileInfo(direct).isFile()) return direct;
    }
    for (const QString& dir : dirs) {
        QDirIterator it(dir, {fileName}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext()) return it.next();
    }
    return {};
}

QString addFont(const QString& fileName) {
    const QString path = findFontFile(fileName);
    if (path.isEmpty()) return {};
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

// True when the family has the four weights the studio sets text in (regular, medium, semibold,
// bold).
bool hasTextWeights(const QString& family) {
    QList<int> weights;
    for (const QString& style : QFontDatabase::styles(family))
        if (!QFontDatabase::italic(family, style))
            weights.append(QFontDatabase::weight(family, style));
    for (int weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold})
        if (!weights.contains(weight)) return false;
    return true;
}

}  // namespace

QStringList Fonts::searchDirs() {
    return {
        u"/usr/share/fonts/opentype/inter"_qs,
        u"/usr/share/fonts/truetype/material-design-icons-iconfont"_qs,
        u"/usr/share/fonts/truetype/noto"_qs,
        u"/usr/share/fonts"_qs,
        u"/usr/local/share/fonts"_qs,
        QDir::home().filePath(u".local/share/fonts"_qs),
    };
}

void Fonts::warmUp() {
    if (warming().valid()) return;
    // fontconfig is thread-safe; Qt's font database later finds its configuration loaded. The
    // thread gives way to the window's: while the application object is made, the window's
    // thread and the X server have the cores first.
    warming() = std::async(std::launch::async, [] {
        giveWayToTheWindow();
        FcInit();
    });
}

bool Fonts::load() {
    LoadState& s = state();
    if (!s.attempted && QGuiApplication::instance()) {
        s.attempted = true;
        if (warming().valid()) warming().wait();
        // Faces installed system-wide are in the font database already: registering their files
        // again only makes fontconfig read each one anew, a few milliseconds apiece at start.
        const QStringList installed = QFontDatabase::families();
        if (installed.contains(u"Inter"_qs) && hasTextWeights(u"Inter"_qs)) {
            s.text = u"Inter"_qs;
        } else {
            // The weights the studio uses; each file adds one style to the "Inter" family.
            for (const char* file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
                                     "Inter-Bold.otf"}) {
                const QString family = addFont(QString::fromLatin1(file));
                if (s.text.isEmpty()) s.text = family;
            }
        }
        // The icon face is always registered from its file: the system may hold another face of
        // that family name, whose glyphs are drawn differently.
        s.icons = addFont(u"MaterialIcons-Regular.ttf"_qs);
        // The emoji face is installed system-wide already; registering it again only makes sure
        // it is found under its own family name.
        s.emoji = installed.contains(u"Noto Color Emoji"_qs) ? u"Noto Color Emoji"_qs
                                                             : addFont(u"NotoColorEmoji.ttf"_qs);
    }
    return textLoaded() && iconsLoaded();
}

QString Fonts::textFamily() {
    const QString& f = state().text;
    return f.isEmpty() ? u"Sans Serif"_qs : f;
}

QString Fonts::iconFamily() {
    const QString& f = state().icons;
    return f.isEmpty() ? u"Material Icons"_qs : f;
}

QString Fonts::emojiFamily() {
    const QString& f = state().emoji;
    return f.isEmpty() ? u"Noto Color Emoji"_qs : f;
}

QStringList Fonts::textFamilies() {
    return {textFamily(), emojiFamily()};
}

bool Fonts::textLoaded() {
    return !state().text.isEmpty();
}
bool Fonts::iconsLoaded() {
    return !state().icons.isEmpty();
}

}  // namespace kelmora
