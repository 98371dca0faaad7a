#pragma once
// The application's own look (its style sheet, palette and font) for one test, and the look the
// test program had before put back afterwards, so the other tests keep theirs.

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

#include "app/design/Theme.h"

namespace kelmora::test {

class AppLook {
public:
    AppLook() { Theme::apply(*qApp); }
    ~AppLook() {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    AppLook(const AppLook&) = delete;
    AppLook& operator=(const AppLook&) = delete;

private:
    QString m_sheet = qApp->styleSheet();
    QPalette m_palette = QApplication::palette();
    QFont m_font = QApplication::font();
};

}  // namespace kelmora::test
