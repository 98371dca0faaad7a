#pragma once
// The sheet of open-source notices, opened from the preferences: how the studio relates to the
// GPL-licensed local engine, the engine's components and the libraries and fonts the studio
// itself uses, each with its licence and a "Source" button to the project's page, and a closing
// note on the licences of downloaded model weights. "Done" (or Return) closes it.
//
//     auto* sheet = new LicensesView(window);
//     sheet->setAttribute(Qt::WA_DeleteOnClose);
//     sheet->open();

#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

namespace kelmora {

class LicensesView : public QDialog {
    Q_OBJECT
public:
    // One listed component.
    struct Comp {
        QUuid id;  // new for every row, made when the sheet is built
        QString name;
        QString license;
        QString url;  // the project's page
    };
    struct Section {
        QString title;
        QList<Comp> comps;
    };

    explicit LicensesView(QWidget* parent = nullptr);

    // The five lists, in display order.
    const QList<Comp> gpl;
    const QList<Comp> lgpl;
    const QList<Comp> permissive;
    const QList<Comp> appLinked;
    const QList<Comp> fonts;
    QList<Section> sections() const;

    static QString openingText();
    static QString closingText();

    // The address "Source" opens for a row's url: only a well-formed web address; anything else
    // opens nothing.
    static std::optional<QUrl> sourceUrl(const QString& text);
    // What "Source" does with a row (public so that tests and keyboard paths share it).
    void openSource(const Comp& comp);
    // Replaces the system's "open in browser" (tests).
    void setUrlOpener(std::function<void(const QUrl&)> opener);

private:
    void build();

    std::function<void(const QUrl&)> m_open;
};

}  // namespace kelmora
