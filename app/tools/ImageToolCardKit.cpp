/*
 * Gives the image tool cards a shared button look and a way to track the image they act on.
 * followFeatured joins two sources of change: the canvas's featured id and the current studio
 * model's history. It re-attaches to the history whenever the app swaps its model. featured only
 * asks GenerationRules, so a card re-reads it inside its `changed` callback.
 */
#include "ImageToolCardKit.h"

#include <memory>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"
#include "app/generate/GenerationRules.h"
#include "app/window/WindowContext.h"

namespace kelmora::toolcard {

QPushButton* button(const QString& symbol, const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setIcon(Icons::icon(symbol, 12, DT::accent));
    b->setIconSize(QSize(14, 14));
    b->setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    // Expanding width with a fixed height, matching the style sheet's 28px, so buttons placed in
    // one row share its width.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The colours are design tokens with alpha, so they are written as ARGB hex. The disabled rule
    // is what dims the button after setEnabled(false).
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 8px; padding: 0 8px; min-height: 28px; max-height: 28px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:pressed { background: %5; }"
                       "QPushButton:disabled { color: %6; background: %7; }")
            .arg(DT::alpha(DT::cardHi, 0.9).name(QColor::HexArgb), DT::text.name(),
                 DT::stroke.name(QColor::HexArgb),
                 DT::alpha(DT::accent, 0.22).name(QColor::HexArgb),
                 DT::alpha(DT::accent, 0.32).name(QColor::HexArgb),
                 DT::alpha(DT::text, 0.3).name(QColor::HexArgb),
                 DT::alpha(DT::cardHi, 0.4).name(QColor::HexArgb)));
    return b;
}

void followFeatured(WindowContext& context, QObject* receiver, std::function<void()> changed) {
    QObject::connect(&context.state.canvas(), &CanvasState::featuredIDChanged, receiver, changed);
    // The studio model is replaced when the output folder changes: follow the current one.
    AppContext* app = &context.app;
    // The history connection is kept in shared storage so that each rebind first drops the
    // connection to the previous model. Without this, a replaced model would go on calling
    // `changed`. The first bind has nothing to drop.
    auto bound = std::make_shared<QMetaObject::Connection>();
    auto bind = [app, receiver, changed, bound] {
        QObject::disconnect(*bound);
        *bound =
            QObject::connect(app->model().get(), &StudioModel::historyChanged, receiver, changed);
    };
    bind();
    // After a model swap, `changed` runs at once. The new model's history can differ even though
    // no historyChanged was emitted.
    QObject::connect(app, &AppContext::modelChanged, receiver, [bind, changed] {
        bind();
        changed();
    });
}

std::optional<StoredGeneration> featured(const WindowContext& context) {
    return GenerationRules::featured(context);
}

}  // namespace kelmora::toolcard
