#include "ModelPickerPopover.h"

#include <QLabel>
#include <QMouseEvent>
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
        if (m_thumb.imagePath) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ModelThumb::paintTile(p, QRectF(rect()), m_thumb);
    }

private:
    ModelThumb m_thumb;
};

class RowView : public QWidget {
public:
    RowView(const ModelPickerRow& row, const ModelThumb& thumb, std::function<void()> onPick,
            QWidget* parent)
        : QWidget(parent), m_selected(row.selected), m_onPick(std::move(onPick)) {
        setObjectName(QStringLiteral("modelRow"));
        setProperty("modelID", row.model.id);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(row.model.displayName);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(7, 7, 7, 7);
        layout->setSpacing(10);
        layout->addWidget(new ThumbView(thumb, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(row.model.displayName, this);
        name->setTextFormat(Qt::PlainText);
        name->setFont(Typography::font(TextStyle::callout, QFont::Bold));
        Theme::setTextColor(name, DT::text);
        auto* source = new QLabel(row.source, this);
        source->setTextFormat(Qt::PlainText);
        source->setFont(Typography::font(TextStyle::caption2));
        Theme::setTextColor(source, DT::textDim);
        texts->addWidget(name);
        texts->addWidget(source);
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
        if (!m_selected && !m_hover) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 8),
                   m_selected ? DT::alpha(DT::accent, 0.12) : DT::white(0.04));
    }
    void enterEvent(QEnterEvent*) override {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        m_hover = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onPick();
    }

private:
    bool m_selected;
    bool m_hover = false;
    std::function<void()> m_onPick;
};

}  // namespace

ModelPickerPopover::ModelPickerPopover(StudioModel& model, bool unlocked, QWidget* parent)
    : QWidget(parent), m_model(model), m_unlocked(unlocked) {
    setObjectName(QStringLiteral("modelPicker"));
    setFixedSize(fixedSize);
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
    while (QLayoutItem* item = m_list->takeAt(0)) {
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
            m_list->addWidget(new RowView(
                row, ModelThumb::of(m_model, id),
                [this, id] {
                    ModelPickerModel::pickFromPopover(m_model, id);
                    emit picked(id);
                },
                body));
        }
    }
    m_list->addStretch(1);
}

}  // namespace kelmora
