#pragma once
// The first-run welcome card over the whole window: a five-row tour, three starter chips that
// set up a workspace in one click, and two ways out. Shown while the tour has not been left
// ("didOnboardV1" false) and neither the sketch editor nor the engine installer sheet is open;
// the backdrop takes no clicks. A starter needs the engine: without it the chip leads to the
// engine's set-up and the tour stays.

#include <QString>

#include "app/window/OverlayCard.h"

namespace kelmora {

struct WindowContext;

class OnboardingOverlay : public DimmedLayer {
    Q_OBJECT
public:
    static constexpr int cardWidth = 460;
    // A starter chosen while the engine is not answering: the engine comes first.
    static inline const QString engineOfflineText =
        QStringLiteral("Starting the engine — choose your starter again once it is running.");
    static inline const QString engineMissingText =
        QStringLiteral("Set up the local engine first — then choose your starter again.");

    struct TourRow {
        QString icon, title, text;
    };
    struct StarterChip {
        QString icon, title, kitID;
    };
    static const QList<TourRow>& tourRows();
    static const QList<StarterChip>& starterChips();

    OnboardingOverlay(WindowContext& context, QWidget* parent);

    // The controls' actions, as the card's buttons run them.
    void chooseStarter(const QString& kitID);
    void exploreFirst();
    void setUpEngine();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void place();

    WindowContext& m_context;
    OverlayCard* m_card;
};

}  // namespace kelmora
