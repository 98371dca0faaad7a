/*
 * Builds one Civitai search result as a row: a picture loaded only when first painted, the name
 * cut short with "…" and an "18+" badge for NSFW models, a base-model badge beside the size, a
 * hidden compatibility warning, an optional version menu and the download button. The download
 * button and every menu item emit downloadRequested with the row's model and a choice. The button
 * sends the default choice; a menu item sends the version and file it lists. The panel then drives
 * the row through setBusy, which turns its buttons off while a download runs, and setCheckpoints,
 * which shows or hides the warning against the engine's checkpoints. Three small widgets local to
 * the file paint the picture, the name and the badges.
 */
#include "CivitaiPanelRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "CivitaiPanelThumbs.h"
#include "ModelToolsWidgets.h"
#include "app/design/DT.h"
#include "app/design/LiftEffect.h"
#include "app/design/LocalImage.h"
#include "app/design/MenuHeading.h"
#include "app/design/Shape.h"

namespace kelmora {

namespace {

// The result's picture: the card colour until the engine's copy is on disk and decoded. The
// picture is asked for the first time the row is painted, so a long list loads only what is
// scrolled into view.
class CivitaiThumbView : public QWidget {
public:
    // Without a thumb the view never asks for anything and keeps the plain card colour.
    CivitaiThumbView(std::optional<QString> thumb, CivitaiPanelThumbs& thumbs, QWidget* parent)
        : QWidget(parent), m_thumb(std::move(thumb)), m_thumbs(thumbs) {
        setObjectName(QStringLiteral("thumb"));
        setFixedSize(CivitaiPanelRow::thumbSide, CivitaiPanelRow::thumbSide);
    }

    LocalImage* image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 7), DT::card);
        // Painting is what triggers the request, and m_asked makes it happen once per view,
        // however often the row repaints.
        if (!m_asked) ask();
    }

private:
    // A file already cached is shown at once. Otherwise the view listens to fetched before calling
    // request, so an answer that arrives during the request itself still reaches it.
    void ask() {
        m_asked = true;
        if (!m_thumb) return;
        if (auto file = m_thumbs.cachedFile(*m_thumb)) return show(*file);
        const QString wanted = *m_thumb;
        connect(&m_thumbs, &CivitaiPanelThumbs::fetched, this, [this, wanted](const QString& t) {
            // fetched carries every row's pictures: only the one this view wants counts, and a
            // second announcement after the image exists is ignored.
            if (t != wanted || m_image) return;
            if (auto file = m_thumbs.cachedFile(wanted)) show(*file);
        });
        m_thumbs.request(wanted);
    }

    // The image is a child that covers the whole view with the same 7 px corners as the card
    // beneath it, and it stays hidden until it has decoded.
    void show(const QString& file) {
        m_image = new LocalImage(this);
        m_image->setObjectName(QStringLiteral("thumbImage"));
        m_image->setAspectMode(Qt::KeepAspectRatioByExpanding);
        m_image->setCornerRadius(7);
        m_image->setGeometry(rect());
        m_image->hide();
        // Shown only once decoded: an unreadable picture leaves the plain card.
        connect(m_image, &LocalImage::loaded, this,
                [this] { m_image->setVisible(m_image->hasImage()); });
        m_image->setPath(file);
    }

    std::optional<QString> m_thumb;
    CivitaiPanelThumbs& m_thumbs;
    LocalImage* m_image = nullptr;
    bool m_asked = false;
};

// One line of text cut short with "…" when the row has no room for all of it.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(QString text, const QFont& font, const QColor& color, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_color(color) {
        setFont(font);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAccessibleName(m_text);
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        // The hint is the full text's width plus one pixel, so a row with room shows the whole
        // name without an ellipsis.
        return {m.horizontalAdvance(m_text) + 1, m.height()};
    }
    // At least 24 px wide, so a narrow row still keeps a few letters and the ellipsis.
    QSize minimumSizeHint() const override { return {24, QFontMetrics(font()).height()}; }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(m_color);
        // Elided against the current width on each paint, so a resize cuts the text again.
        const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString m_text;
    QColor m_color;
};

// A short mark on a coloured ground: "18+" on a rounded rectangle, a base model on a capsule.
class Badge : public QWidget {
public:
    Badge(QString text, const QFont& font, const QColor& color, const QColor& fill,
          std::optional<qreal> radius, QSize padding, QWidget* parent)
        : QWidget(parent),
          m_text(std::move(text)),
          m_color(color),
          m_fill(fill),
          m_radius(radius),
          m_padding(padding) {
        setFont(font);
        // The font is set first because sizeHint measures with it; the badge then keeps that size
        // whatever the layout offers.
        setFixedSize(sizeHint());
        setAccessibleName(m_text);
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        // For example, a text 14 px wide and 10 px tall with padding (4, 1) gives a badge 22 × 12.
        return {m.horizontalAdvance(m_text) + 2 * m_padding.width(),
                m.height() + 2 * m_padding.height()};
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // No radius given: a capsule.
        p.fillPath(continuousRoundedRect(box, m_radius.value_or(box.height() / 2)), m_fill);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_color;
    QColor m_fill;
    std::optional<qreal> m_radius;
    QSize m_padding;
};

}  // namespace

CivitaiPanelRow::CivitaiPanelRow(const CivitaiModel& model, CivitaiPanelThumbs& thumbs,
                                 QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("civitaiRow"));
    // The result's id stays on the widget, so it can be found among the panel's rows.
    setProperty("civitaiID", QVariant::fromValue(model.id));
    // Maximum width: the row may shrink below its hint but never grows past it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    layout->addWidget(new CivitaiThumbView(model.thumb, thumbs, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    auto* name = new ElidedLabel(model.name, Typography::font(TextStyle::caption), DT::text, this);
    name->setObjectName(QStringLiteral("name"));
    nameRow->addWidget(name, 1);
    // A model with no NSFW flag counts as not NSFW and gets no badge.
    if (model.nsfw.value_or(false)) {
        m_badge = new Badge(QStringLiteral("18+"), Typography::system(8, QFont::Bold), DT::red,
                            DT::alpha(DT::red, 0.18), 3, QSize(4, 1), this);
        m_badge->setObjectName(QStringLiteral("nsfwBadge"));
        nameRow->addWidget(m_badge);
    }
    texts->addLayout(nameRow);

    auto* infoRow = new QHBoxLayout;
    infoRow->setSpacing(4);
    if (model.base) {
        auto* base = new Badge(*model.base, Typography::system(8, QFont::DemiBold), DT::blue,
                               DT::alpha(DT::blue, 0.2), std::nullopt, QSize(5, 1), this);
        base->setObjectName(QStringLiteral("base"));
        infoRow->addWidget(base);
    }
    QLabel* size = modeltools::label(CivitaiPanelRules::sizeText(model.sizeMB),
                                     Typography::system(10), DT::textDim, this);
    size->setObjectName(QStringLiteral("size"));
    infoRow->addWidget(size);
    infoRow->addStretch(1);
    texts->addLayout(infoRow);

    // The warning stays empty and hidden until setCheckpoints finds something to say.
    m_warning = modeltools::label(QString(), Typography::system(8), DT::orange, this, true);
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->hide();
    texts->addWidget(m_warning);
    // The lines sit together in the middle of the row's height.
    texts->insertStretch(0, 1);
    texts->addStretch(1);
    layout->addLayout(texts, 1);

    // buildMenu reads m_model.versions without a check, so it runs only behind showsVersionMenu;
    // rows without the menu leave m_versions null.
    if (CivitaiPanelRules::showsVersionMenu(model)) {
        m_versions =
            modeltools::symbolButton(QStringLiteral("slider.horizontal.3"), 13, DT::textDim,
                                     QStringLiteral("Pick version / precision"), this);
        m_versions->setObjectName(QStringLiteral("versions"));
        buildMenu();
        connect(m_versions, &QPushButton::clicked, this, [this] {
            // The menu opens just below the button, aligned to its left edge.
            m_menu->popup(m_versions->mapToGlobal(QPoint(0, m_versions->height())));
        });
        layout->addWidget(m_versions, 0, Qt::AlignVCenter);
    }

    m_download = modeltools::symbolButton(QStringLiteral("arrow.down.circle.fill"),
                                          Typography::pixelSize(TextStyle::title3), DT::accent,
                                          QStringLiteral("Download and use right away"), this);
    m_download->setObjectName(QStringLiteral("download"));
    m_download->setAccessibleName(QStringLiteral("Download and Use"));
    PressableStyle(0.94).apply(m_download);
    connect(m_download, &QPushButton::clicked, this,
            [this] { emit downloadRequested(m_model, CivitaiPanelRules::defaultChoice(m_model)); });
    layout->addWidget(m_download, 0, Qt::AlignVCenter);
}

void CivitaiPanelRow::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("versionMenu"));
    for (const CivitaiVersion& version : *m_model.versions) {
        // The title says which version and base the files below it are.
        MenuHeading::add(m_menu, CivitaiPanelRules::versionTitle(version));
        for (const CivitaiFile& file : version.files) {
            QAction* item = m_menu->addAction(file.menuLabel());
            // Each item's choice is computed once while the menu is built and copied into its
            // handler.
            const CivitaiChoice choice = CivitaiPanelRules::versionChoice(m_model, version, file);
            connect(item, &QAction::triggered, this,
                    [this, choice] { emit downloadRequested(m_model, choice); });
        }
    }
}

void CivitaiPanelRow::setBusy(bool busy) {
    m_download->setEnabled(!busy);
    // Only the download button exists on rows without a version menu.
    if (m_versions) m_versions->setEnabled(!busy);
}

void CivitaiPanelRow::setCheckpoints(const QList<DTModel>& models) {
    // The text and the visibility both follow the one answer: no warning leaves an empty, hidden
    // label.
    const std::optional<QString> warning = CivitaiPanelRules::compatibilityWarning(m_model, models);
    m_warning->setText(warning.value_or(QString()));
    m_warning->setVisible(warning.has_value());
}

void CivitaiPanelRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset places the 1 px stroke on whole pixels inside the widget, so it is not
    // clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(box, 9);
    p.fillPath(shape, DT::alpha(DT::card, 0.5));
    p.setPen(QPen(DT::stroke, 1));
    p.drawPath(shape);
}

}  // namespace kelmora
