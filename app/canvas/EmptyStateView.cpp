/*
 * Builds the empty-stage card once: an icon, a title, three step rows and one button, all in a
 * column that takes exactly its own size. refresh() asks CanvasRules for the content that fits the
 * engine's online state and whether its start script exists. It then writes that content into the
 * existing rows and the button, so a later call can change the words without rebuilding any
 * widgets. The button's click runs act(), which follows the action chosen by the last refresh.
 * paintEvent draws only the translucent card behind the children.
 */
#include "EmptyStateView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora {

namespace {

// The step number in a small accent circle.
class StepNumber : public QLabel {
public:
    // A fixed 20×20 size makes the ellipse drawn in paintEvent a circle.
    explicit StepNumber(QWidget* parent) : QLabel(parent) {
        setFixedSize(20, 20);
        setAlignment(Qt::AlignCenter);
        setFont(Typography::font(TextStyle::caption, QFont::Bold));
        Theme::setTextColor(this, Qt::white);
    }

protected:
    // The inner scope ends this painter before QLabel::paintEvent opens its own on the same
    // widget; the number is then drawn over the circle.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(DT::accent);
            p.drawEllipse(QRectF(rect()));
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

EmptyStateView::EmptyStateView(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(14);
    // SetFixedSize makes the card take its layout's size hint, so it never stretches with its
    // parent.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* stars = new SymbolView(QStringLiteral("sparkles"), 38, DT::accent, this);
    column->addWidget(stars, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Start creating"), this);
    title->setFont(Typography::font(TextStyle::title3, QFont::Bold));
    Theme::setTextColor(title, DT::text);
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto* steps = new QVBoxLayout;
    steps->setSpacing(9);
    // Exactly three rows are built; refresh() fills only as many as both the rows and the
    // content's steps allow, and leaves any extra row as it was.
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        StepRow r{new StepNumber(this), new SymbolView(QString(), 13, DT::textDim, this),
                  new QLabel(this)};
        r.symbol->setFixedWidth(18);
        r.text->setFont(Typography::font(TextStyle::callout));
        Theme::setTextColor(r.text, DT::text);
        row->addWidget(r.number, 0, Qt::AlignVCenter);
        row->addWidget(r.symbol, 0, Qt::AlignVCenter);
        row->addWidget(r.text, 0, Qt::AlignVCenter);
        row->addStretch(1);
        steps->addLayout(row);
        m_rows.append(r);
    }
    column->addLayout(steps);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("emptyStateButton"));
    m_button->setCursor(Qt::PointingHandCursor);
    Theme::setAccentButton(m_button);
    PressableStyle(0.94).apply(m_button);
    connect(m_button, &QPushButton::clicked, this, &EmptyStateView::act);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    refresh();
}

void EmptyStateView::refresh() {
    // Whether the start script exists at the resolved path decides, together with the online
    // state, which content is chosen.
    const bool script = QFileInfo::exists(m_context.engineProcess.resolvedEnginePath());
    m_content = CanvasRules::emptyState(m_context.engine().online(), script);
    for (int i = 0; i < m_rows.size() && i < m_content.steps.size(); ++i) {
        m_rows[i].number->setText(m_content.steps[i].number);
        m_rows[i].symbol->setSymbol(m_content.steps[i].symbol);
        m_rows[i].text->setText(m_content.steps[i].text);
    }
    m_button->setText(m_content.buttonTitle);
    // The icon is made again on each refresh, because the button's symbol can change along with
    // its title.
    m_button->setIcon(Icons::icon(m_content.buttonSymbol, 12, Qt::white));
}

QStringList EmptyStateView::stepTexts() const {
    QStringList out;
    for (const StepRow& r : m_rows) out.append(r.text->text());
    return out;
}

void EmptyStateView::act() {
    // Only the samplePrompt action fills the prompt, derived from the current one; any other
    // action starts the engine.
    if (m_content.action == CanvasRules::EmptyStateContent::Action::samplePrompt) {
        StudioModel& model = m_context.model();
        model.setPrompt(CanvasRules::promptAfterSample(model.prompt()));
        return;
    }
    m_context.startEngine();
}

void EmptyStateView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Shape::rounded(16).path(rect());
    // The card colour at 92% opacity lets the stage show faintly through the card.
    p.fillPath(card, DT::alpha(DT::card, 0.92));
    Glass::paintInnerBorder(p, rect(), Shape::rounded(16), DT::stroke, 1);
}

}  // namespace kelmora
