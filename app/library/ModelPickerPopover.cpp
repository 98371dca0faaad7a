/*
 * Builds the picker popover: a fixed-size widget holding a scroll area, whose body lists provider
 * headings and RowView buttons made from ModelPickerModel::popoverGroups. Each row shows a
 * ThumbView, the name, the source line and, for the selected model, a check icon. A click selects
 * the model through pickFromPopover and emits picked. rebuild empties the list and refills it,
 * remembering the selected model's row for currentRow.
 */
#include "ModelPickerPopover.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include "ModelPickerModel.h"
#include "ModelThumb.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LocalImage.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// The thumbnail: the newest image made with the model, or its family tile.
class ThumbView : public QWidget {
public:
    ThumbView(const ModelThumb& thumb, QWidget* parent) : QWidget(parent), m_thumb(thumb) {
        setFixedSize(38, 38);
        // When there is an image, a LocalImage child fills the square, cropped to cover it.
        // Otherwise paintEvent draws the family tile.
        if (thumb.imagePath) {
            auto* image = new LocalImage(this);
            image->setCornerRadius(ModelThumb::cornerRadius);
            image->setAspectMode(Qt::KeepAspectRatioByExpanding);
            image->setGeometry(rect());
            image->setPath(*thumb.imagePath);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // With an image child covering the square, there is nothing to paint underneath.
        if (m_thumb.imagePath) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ModelThumb::paintTile(p, QRectF(rect()), m_thumb);
    }

private:
    ModelThumb m_thumb;
};

// One model: a click, or Return or Enter while it has the focus (the popover's menu keys),
// picks it.
class RowView : public QAbstractButton {
public:
    RowView(const ModelPickerRow& row, const ModelThumb& thumb, QWidget* parent)
        : QAbstractButton(parent), m_selected(row.selected) {
        setObjectName(QStringLiteral("modelRow"));
        setProperty("modelID", row.model.id);
        setCursor(Qt::PointingHandCursor);
        // TabFocus means a mouse click does not take the focus. The focus outline in paintEvent
        // therefore marks the keyboard's row, not the last row clicked.
        setFocusPolicy(Qt::TabFocus);
        // WA_Hover repaints the row when the mouse enters or leaves, so the hover fill based on
        // underMouse follows the pointer.
        setAttribute(Qt::WA_Hover);
        // Sized by its layout as a plain widget is.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setAccessibleName(row.model.displayName);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(7, 7, 7, 7);
        layout->setSpacing(10);
        layout->addWidget(new ThumbView(thumb, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(row.model.displayName, this);
        // Plain text makes a display name show as written, even when it contains markup-like
        // characters.
        name->setTextFormat(Qt::PlainText);
        name->setFont(Typography::font(TextStyle::callout, QFont::Bold));
        Theme::setTextColor(name, DT::text);
        auto* source = new QLabel(row.source, this);
        source->setTextFormat(Qt::PlainText);
        source->setFont(Typography::font(TextStyle::caption2));
        Theme::setTextColor(source, DT::textDim);
        texts->addWidget(name);
        texts->addWidget(source);
        // Stretch 1 gives the text column the spare width, which pushes the check icon to the
        // right edge.
        layout->addLayout(texts, 1);
        layout->addSpacing(6);
        if (row.selected) {
            auto* check = new QLabel(this);
            check->setPixmap(
                Icons::pixmap(QStringLiteral("checkmark.circle.fill"), 16, DT::accent));
            layout->addWidget(check);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool hover = underMouse();
        // A row that is not selected, hovered or focused paints nothing, so the popover background
        // shows through.
        if (!m_selected && !hover && !hasFocus()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // The selected tint wins over the hover tint. The focus outline is drawn on top, inset by
        // 0.6 so the 1.2-wide pen stays inside the row.
        if (m_selected || hover)
            p.fillPath(continuousRoundedRect(box, 8),
                       m_selected ? DT::alpha(DT::accent, 0.12) : DT::white(0.04));
        // The keyboard's row.
        if (hasFocus()) {
            p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(continuousRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 8));
        }
    }

private:
    bool m_selected;
};

}  // namespace

ModelPickerPopover::ModelPickerPopover(StudioModel& model, bool unlocked, QWidget* parent)
    : QWidget(parent), m_model(model), m_unlocked(unlocked) {
    setObjectName(QStringLiteral("modelPicker"));
    setFixedSize(fixedSize);
    // Only the popover fills its background with DT::bg. The body and the viewport do not fill, so
    // that colour shows behind the rows.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, DT::bg);
    setPalette(p);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(12, 12, 12, 12);
    m_list->setSpacing(8);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    rebuild();
}

void ModelPickerPopover::rebuild() {
    // The old rows are deleted below, so the pointer is cleared first. Otherwise it would dangle
    // when the selected model is no longer listed.
    m_currentRow = nullptr;
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // The stretch item from the previous build has no widget, so this deletes a null pointer,
        // which does nothing.
        delete item->widget();
        delete item;
    }
    QSettings settings;
    const PrivateLock lock = PrivateLock::read(settings, m_unlocked);
    const auto groups = ModelPickerModel::popoverGroups(m_model.effectiveCatalog(),
                                                        m_model.selectedModelID(), lock);
    QWidget* body = m_list->parentWidget();
    for (const ModelPickerGroup& group : groups) {
        auto* heading = new QLabel(group.provider, body);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(Typography::font(TextStyle::caption, QFont::Bold));
        heading->setContentsMargins(4, 4, 4, 0);
        Theme::setTextColor(heading, DT::textDim);
        m_list->addWidget(heading);
        for (const ModelPickerRow& row : group.rows) {
            const QString id = row.model.id;
            // Rows are parented to the scroll body, not to the popover, so they scroll with the
            // list.
            auto* view = new RowView(row, ModelThumb::of(m_model, id), body);
            // The id is copied because `row` refers into the local `groups`, which is gone once
            // rebuild returns.
            connect(view, &QAbstractButton::clicked, this, [this, id] {
                ModelPickerModel::pickFromPopover(m_model, id);
                emit picked(id);
            });
            if (row.selected) m_currentRow = view;
            m_list->addWidget(view);
        }
    }
    // The trailing stretch keeps the rows packed at the top when they are shorter than the view.
    m_list->addStretch(1);
}

}  // namespace kelmora
