#pragma once
// A segmented control over a short list of (value, title) pairs. The selected segment carries a
// glass pill in the accent colour that slides and resizes to a newly chosen segment on a
// critically damped spring. The selection belongs to the owner: the bar shows whatever value it
// is given and reports clicks through selectionChanged; a value that matches no item shows no
// pill and every title dimmed. Each bar animates its own pill.
//
//     auto* tabs = new GlassTabs(this);
//     tabs->setItems({{u"image"_qs, u"Image"_qs}, {u"video"_qs, u"Video"_qs}});
//     tabs->setSelection(u"image"_qs);
//     connect(tabs, &GlassTabs::selectionChanged, this, [tabs] { use(tabs->selection()); });

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace kelmora {

class SpringAnimation;

class GlassTabs : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY selectionChanged)
public:
    struct Item {
        QVariant value;
        QString title;
        bool operator==(const Item&) const = default;
    };

    explicit GlassTabs(QWidget* parent = nullptr);
    GlassTabs(QList<Item> items, QVariant selection, QWidget* parent = nullptr);

    // Items from typed pairs: GlassTabs::itemsOf<int>({{512, "512"}, {1024, "1024"}}).
    template <class T>
    static QList<Item> itemsOf(std::initializer_list<std::pair<T, QString>> pairs) {
        QList<Item> out;
        for (const auto& [value, title] : pairs) out.append({QVariant::fromValue(value), title});
        return out;
    }

    const QList<Item>& items() const { return m_items; }
    void setItems(QList<Item> items);

    QVariant selection() const { return m_selection; }
    // Shows this value as selected; the pill slides there when the bar is on screen.
    void setSelection(const QVariant& value);

    // Index of the segment whose value equals the selection, if any.
    std::optional<int> selectedIndex() const;
    // The segment rectangles, in item order (exposed for hit tests and tests).
    QList<QRectF> segmentRects() const;
    // Where the pill is drawn right now (empty when there is none).
    QRectF pillRect() const;
    // The title font of a segment after shrinking to fit (never below 70 % of the caption size).
    QFont titleFont(int index) const;

    // Finishes a running pill animation at once (tests, offscreen rendering).
    void settle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The selection now holds another value (a click, the arrow keys or setSelection).
    void selectionChanged();
    // A segment was clicked, even the one already selected.
    void activated(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    // Puts the pill on the selected segment, sliding from `from` when animated.
    void movePill(bool animated, const QRectF& from);
    int segmentAt(QPointF pos) const;
    void paintPill(QPainter& p, const QRectF& pill) const;

    QList<Item> m_items;
    QVariant m_selection;
    SpringAnimation* m_pill;
    bool m_hasPill = false;
    int m_hovered = -1;
};

}  // namespace kelmora
