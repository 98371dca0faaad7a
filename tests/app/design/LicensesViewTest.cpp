// The licences sheet: its sections and rows in order, Return closes it, and "Source" opens only
// well-formed web addresses.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSet>
#include <QTest>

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
