// The licences sheet: its sections and rows in order, Return closes it, "Source" opens only
// well-formed web addresses, and the linked rows match what the studio's program links.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>

#include "DesignTestEnv.h"
#include "app/design/LicensesView.h"

using namespace kelmora;

namespace {

QStringList names(const QList<LicensesView::Comp>& comps) {
    QStringList out;
    for (const auto& c : comps) out << c.name;
    return out;
}

}  // namespace

TEST(LicensesView, SectionsListTheirRowsInOrder) {
    test::applyStudioLook();
    LicensesView sheet;
    const auto sections = sheet.sections();
    ASSERT_EQ(sections.size(), 5);
    const QStringList titles = {u"GPL-3.0-or-later"_qs, u"LGPL"_qs,
                                u"Permissive (MIT / BSD / Apache / PSF)"_qs,
                                u"Linked by this app"_qs, u"Fonts"_qs};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sections[i].title, titles[i]);

    EXPECT_EQ(names(sheet.gpl),
              (QStringList{u"draw-things-cli"_qs, u"FFmpeg"_qs, u"eSpeak NG"_qs,
                           u"Piper (piper-tts)"_qs, u"phonemizer (TTS G2P, via Kokoro)"_qs}));
    for (const auto& c : sheet.gpl) EXPECT_EQ(c.license, u"GPL-3.0-or-later"_qs);
    EXPECT_EQ(names(sheet.lgpl), (QStringList{u"num2words"_qs, u"frozendict"_qs}));
    EXPECT_EQ(sheet.lgpl[0].license, u"LGPL-2.1"_qs);
    EXPECT_EQ(sheet.permissive.size(), 9);
    EXPECT_EQ(sheet.permissive.front().name, u"Python (CPython)"_qs);
    EXPECT_EQ(sheet.permissive.back().name, u"Real-ESRGAN (ncnn upscaler)"_qs);
    EXPECT_TRUE(sheet.fonts.front().name.startsWith(u"Poppins · Anton"_qs));
    EXPECT_TRUE(names(sheet.fonts).join(u'|').contains(u"Inter"_qs));

    // Every row has its own id and a page that "Source" can open.
    QSet<QUuid> ids;
    for (const auto& s : sections)
        for (const auto& c : s.comps) {
            ids.insert(c.id);
            EXPECT_TRUE(LicensesView::sourceUrl(c.url).has_value()) << c.url.toStdString();
        }
    EXPECT_EQ(ids.size(), 5 + 2 + 9 + sheet.appLinked.size() + sheet.fonts.size());
    // Built again, the rows get new ids.
    LicensesView again;
    EXPECT_NE(again.gpl[0].id, sheet.gpl[0].id);
    EXPECT_EQ(sheet.size(), QSize(540, 580));
}

TEST(LicensesView, ReturnClosesTheSheet) {
    test::applyStudioLook();
    LicensesView sheet;
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.show();
    ASSERT_TRUE(sheet.isVisible());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(LicensesView, SourceOpensOnlyWellFormedWebAddresses) {
    test::applyStudioLook();
    LicensesView sheet;
    QList<QUrl> opened;
    sheet.setUrlOpener([&](const QUrl& u) { opened << u; });
    struct Case {
        QString url;
        bool opens;
    };
    const Case cases[] = {
        {u"https://ffmpeg.org"_qs, true},
        {u"http://example.org/project"_qs, true},
        {QString(), false},
        {u"not a url"_qs, false},
        {u"https://"_qs, false},
        {u"file:///etc/passwd"_qs, false},
        {u"javascript:alert(1)"_qs, false},
        {u"https://exa mple.org"_qs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        opened.clear();
        sheet.openSource({QUuid::createUuid(), u"x"_qs, u"MIT"_qs, c.url});
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
    // The row buttons go through the same path.
    opened.clear();
    QList<QPushButton*> sources;
    for (auto* b : sheet.findChildren<QPushButton*>())
        if (b->text() == u"Source"_qs) sources << b;
    ASSERT_FALSE(sources.isEmpty());
    sources.first()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(sheet.gpl.first().url));
}

// The "Linked by this app" rows name exactly the libraries the studio's program links: every
// library in its dynamic section has its row, and every row but libsecret (which QtKeychain
// loads at run time) and those the studio loads on first use stands for a linked library. A
// library added to the program fails here until its row is added.
TEST(LicensesView, LinkedRowsNameWhatTheStudioLinks) {
    const QString program = QStringLiteral(KELMORA_BINARY_DIR "/kelmora-studio");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), program});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    ASSERT_EQ(readelf.exitCode(), 0);
    static const QRegularExpression neededLine(QStringLiteral(R"(\(NEEDED\).*\[(.+)\])"));
    QStringList needed;
    for (const QString& line : QString::fromUtf8(readelf.readAllStandardOutput()).split('\n'))
        if (const auto m = neededLine.match(line); m.hasMatch()) needed << m.captured(1);
    ASSERT_FALSE(needed.isEmpty());

    // Library file name prefix → the row that names it. The C and C++ run-time libraries come
    // with the system and have no row.
    const std::pair<QString, QString> rowOf[] = {
        {"libQt6", "Qt 6"},
        {"libQCoro6", "QCoro"},
        {"libqt6keychain", "QtKeychain"},
        {"libfontconfig", "Fontconfig"},
        {"libopencv_", "OpenCV"},
        {"libgst", "GStreamer"},
        {"libavformat", "FFmpeg libraries"},
        {"libavcodec", "FFmpeg libraries"},
        {"libavutil", "FFmpeg libraries"},
        {"libswscale", "FFmpeg libraries"},
        {"libswresample", "FFmpeg libraries"},
        {"libcpp-httplib", "cpp-httplib"},
        {"libicu", "ICU"},
        {"libsodium", "libsodium"},
        {"libpam", "Linux-PAM"},
        {"libheif", "libheif"},
        {"libdeflate", "libdeflate"},
        {"libpng", "libpng"},
    };
    const QStringList runtime = {"libc.so",  "libm.so",       "libstdc++.so", "libgcc_s.so",
                                 "ld-linux", "libpthread.so", "libdl.so"};
    const LicensesView sheet;
    const auto rowNamed = [&](const QString& start) {
        return std::any_of(sheet.appLinked.cbegin(), sheet.appLinked.cend(),
                           [&](const auto& c) { return c.name.startsWith(start); });
    };
    QSet<QString> rowsUsed;
    for (const QString& lib : needed) {
        if (std::any_of(runtime.cbegin(), runtime.cend(),
                        [&](const QString& r) { return lib.startsWith(r); }))
            continue;
        const auto it = std::find_if(std::begin(rowOf), std::end(rowOf),
                                     [&](const auto& p) { return lib.startsWith(p.first); });
        ASSERT_NE(it, std::end(rowOf)) << "no licence row for the linked " << lib.toStdString();
        EXPECT_TRUE(rowNamed(it->second)) << lib.toStdString() << " needs its row";
        rowsUsed.insert(it->second);
    }
    // Loaded by the studio itself on first use (OpenCV through the vision module), so never in
    // the dynamic section: one of them linked again would load at every start.
    const QStringList onDemand = {"libsodium", "Linux-PAM", "libheif", "libdeflate",
                                  "FFmpeg libraries", "OpenCV"};
    for (const QString& row : onDemand) {
        EXPECT_FALSE(rowsUsed.contains(row)) << row.toStdString() << " is linked, not loaded";
        rowsUsed.insert(row);
    }
    // Qt Multimedia, under Qt's own row, comes with the media module on first playback.
    EXPECT_FALSE(std::any_of(needed.cbegin(), needed.cend(), [](const QString& lib) {
        return lib.startsWith(u"libQt6Multimedia"_qs);
    })) << "Qt Multimedia is linked, not loaded";
    for (const auto& c : sheet.appLinked) {
        if (c.name.startsWith(u"libsecret"_qs)) {
            EXPECT_TRUE(rowsUsed.contains(u"QtKeychain"_qs)) << "libsecret comes with QtKeychain";
            continue;
        }
        const bool linked = std::any_of(rowsUsed.cbegin(), rowsUsed.cend(),
                                        [&](const QString& r) { return c.name.startsWith(r); });
        EXPECT_TRUE(linked) << c.name.toStdString() << " is not linked by the studio";
    }
}
