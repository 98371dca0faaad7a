#include "Icons.h"

#include <QCoreApplication>
#include <QHash>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <QtMath>
#include <memory>
#include <unordered_map>

#include "Fonts.h"

namespace kelmora {

const QHash<QString, char16_t>& iconTable();  // IconTable.cpp

std::optional<char16_t> Icons::codepoint(const QString& symbol) {
    const auto& table = iconTable();
    auto it = table.constFind(symbol);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

QStringList Icons::names() {
    QStringList all = iconTable().keys();
    all.sort();
    return all;
}

qreal Icons::glyphPixels(qreal size) {
    return qRound(size * 1.15);
}

QFont Icons::font(qreal size) {
    QFont f(Fonts::iconFamily());
    f.setPixelSize(qMax(1, int(glyphPixels(size))));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

// A glyph laid out once in the painter's font, as `QPainter::drawText` lays out its text on
// every call (the character shaped, its line made and measured): drawn from here its pixels are
// the same at a fraction of the cost. Only the window's thread keeps them (font engines belong to
// the thread that made them), and they go before the application's fonts do; null elsewhere.
const QTextLayout* laidOutGlyph(char16_t codepoint, const QFont& font, const QPaintDevice* device) {
    struct Key {
        char16_t codepoint;
        int pixels;
        int dpi;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return qHashMulti(0, k.codepoint, k.pixels, k.dpi);
        }
    };
    using Layouts = std::unordered_map<Key, std::unique_ptr<QTextLayout>, KeyHash>;
    static Layouts* laidOut = nullptr;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    if (!laidOut) {
        laidOut = new Layouts;
        qAddPostRoutine([] {
            delete laidOut;
            laidOut = nullptr;
        });
    }
    std::unique_ptr<QTextLayout>& layout =
        (*laidOut)[Key{codepoint, font.pixelSize(), device ? device->logicalDpiY() : 0}];
    if (!layout) {
        layout = std::make_unique<QTextLayout>(QString(QChar(codepoint)), font, device);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        // As drawText: one line, as wide as any text (0x01000000), at the top left.
        QTextLine line = layout->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout->endLayout();
    }
    return layout.get();
}

}  // namespace

void Icons::paint(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& color,
                  qreal size) {
    const auto cp = codepoint(symbol);
    if (!cp || color.alpha() == 0) return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(size));
    painter.setPen(color);
    const QTextLayout* glyph = laidOutGlyph(*cp, painter.font(), painter.device());
    if (!glyph) {
        painter.drawText(box, Qt::AlignCenter, QString(QChar(*cp)));
        painter.restore();
        return;
    }
    // Where drawText(box, Qt::AlignCenter, …) puts the line, clipped to the box as it is when
    // the glyph's line is larger than the box.
    const QTextLine line = glyph->lineAt(0);
    const qreal height = line.ascent() + line.descent();
    const qreal top = box.y() + (box.height() - height) / 2;
    const QRectF bounds(box.x() + (box.width() - line.naturalTextWidth()) / 2, top,
                        line.naturalTextWidth(), height);
    if (!box.contains(bounds)) painter.setClipRect(box, Qt::IntersectClip);
    line.draw(&painter, QPointF(box.x() + (box.width() - line.horizontalAdvance()) / 2, top));
    painter.restore();
}

QPixmap Icons::pixmap(const QString& symbol, qreal size, const QColor& color,
                      qreal devicePixelRatio) {
    const qreal side = glyphPixels(size);
    QPixmap pm(QSize(qCeil(side * devicePixelRatio), qCeil(side * devicePixelRatio)));
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, side, side), symbol, color, size);
    return pm;
}

namespace {

// Draws the glyph afresh at whatever size and pixel ratio a button asks for, so icons stay
// sharp on every screen.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString symbol, qreal size, QColor normal, QColor active)
        : m_symbol(std::move(symbol)), m_size(size), m_normal(normal), m_active(active) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = (mode == QIcon::Active || mode == QIcon::Selected) ? m_active : m_normal;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.35f);
        // The glyph fills the rectangle it is given, whatever the nominal size.
        const qreal size = qMin(rect.width(), rect.height()) / 1.15;
        Icons::paint(*painter, rect, m_symbol, c, size);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = int(Icons::glyphPixels(m_size));
        return QSize(qMin(size.width(), side), qMin(size.height(), side));
    }
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return u"kelmora-symbol"_qs; }

private:
    QString m_symbol;
    qreal m_size;
    QColor m_normal;
    QColor m_active;
};

}  // namespace

QIcon Icons::icon(const QString& symbol, qreal size, const QColor& color,
                  std::optional<QColor> active) {
    return QIcon(new SymbolIconEngine(symbol, size, color, active.value_or(color)));
}

}  // namespace kelmora
